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

/** The keys of the tooltips the plug-in's controls publish: the German texts, each the key of a row
    of the table (but the bypass switch's, which has none and reads in German in every language). */
namespace tooltip
{
inline constexpr const char* frequency = "Frequency: Split-Frequenz 2-12 kHz";
inline constexpr const char* threshold = "Threshold: ab hier wird das Hoehen-Band abgesenkt (-60 bis 0 dB)";
inline constexpr const char* range = "Range: maximale Absenkung 0-24 dB";
inline constexpr const char* listen = "Listen: nur das bearbeitete Hoehen-Band abhoeren";
inline constexpr const char* bypass = "bypass: plugin klanglos durchschleifen";
} // namespace tooltip

/** The text of the table row whose key equals key exactly, in the language's column; key itself when no row matches. */
juce::String translate (Lang lang, const juce::String& key);
} // namespace tamo::gui::i18n
