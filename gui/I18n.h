#pragma once

#include <juce_core/juce_core.h>

namespace tamo::gui::i18n
{
/** The UI language; stored in the language file as "en", "de" or "tr". */
enum class Lang
{
    english = 0,
    deutsch = 1,
    turkish = 2
};

/** The text of the table row whose key equals key exactly, in the language's column; key itself when no row matches. */
juce::String translate (Lang lang, const juce::String& key);
} // namespace tamo::gui::i18n
