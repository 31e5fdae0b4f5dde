/*
 * Builds the notice for an audio setup that did not open by comparing the saved device type and
 * names with what is open now.
 */
#include "plugins/Hushwell/DeviceFallback.h"

namespace tamo::plugins::hushwell
{
namespace
{
// JACK "system", or ALSA "hw:1" (input "hw:2") when the input is another device.
juce::String deviceText (const juce::String& type, const juce::String& output, const juce::String& input)
{
    auto text = type;
    // The output leads, or the input stands in for it; the "(input ...)" part is then skipped, so
    // a name is not printed twice.
    const auto& first = output.isNotEmpty() ? output : input;
    if (first.isNotEmpty())
        text << " " << first.quoted();
    if (output.isNotEmpty() && input.isNotEmpty() && input != output)
        text << " (input " << input.quoted() << ")";
    return text;
}
} // namespace

juce::String DeviceFallback::describe (const juce::XmlElement* saved, const Opened& opened)
{
    if (saved == nullptr || ! saved->hasTagName ("DEVICESETUP"))
        return {};
    const auto type = saved->getStringAttribute ("deviceType");
    const auto output = saved->getStringAttribute ("audioOutputDeviceName");
    const auto input = saved->getStringAttribute ("audioInputDeviceName");
    if (type.isEmpty())
        return {};

    const bool nothingOpen = opened.output.isEmpty() && opened.input.isEmpty();
    // An empty saved name asks for nothing and so matches whatever opened. Saved ALSA "hw:1" with
    // no input equals an opened ALSA "hw:1" with input "hw:2", but with nothing open even a
    // matching type counts as failed.
    const bool same = type == opened.type && ! nothingOpen && (output.isEmpty() || output == opened.output)
                      && (input.isEmpty() || input == opened.input);
    if (same)
        return {};

    return "Could not open " + deviceText (type, output, input) + "; "
           + (nothingOpen ? juce::String ("no audio device is open")
                          : "playing through " + deviceText (opened.type, opened.output, opened.input) + " instead")
           + ". Audio input is muted.";
}
} // namespace tamo::plugins::hushwell
