#pragma once

#include <juce_core/juce_core.h>

namespace tamo::gui::links
{
/** The maker's web address as a menu shows it: without the scheme and the trailing slash. */
juce::String webAddressText (const juce::String& address);

/** The page to open for a web address: the address over HTTPS, "/" when it names only a domain. */
juce::URL webPage (const juce::String& address);

/** The "mailto:" link of an e-mail address. */
juce::URL mailTo (const juce::String& address);

/** Opens a link with the system's default handler (a browser or mail program). */
bool openInDefaultHandler (const juce::URL& url);
} // namespace tamo::gui::links
