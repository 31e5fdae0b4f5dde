#include "gui/Links.h"

namespace tamo::gui::links
{
juce::String webAddressText (const juce::String& address)
{
    auto text = address.trim();
    if (text.contains ("://"))
        text = text.fromFirstOccurrenceOf ("://", false, false);
    while (text.endsWithChar ('/'))
        text = text.dropLastCharacters (1);
    return text;
}

juce::URL webPage (const juce::String& address)
{
    const auto text = webAddressText (address);
    return juce::URL ("https://" + text + (text.containsChar ('/') ? "" : "/"));
}

juce::URL mailTo (const juce::String& address) { return juce::URL ("mailto:" + address.trim()); }

bool openInDefaultHandler (const juce::URL& url)
{
    // JUCE hands the link to the system (xdg-open on Linux, the shell on Windows).
    return url.launchInDefaultBrowser();
}
} // namespace tamo::gui::links
