/*
 * Checks the notice DeviceFallback::describe gives when a saved device setup is compared with what
 * was actually opened. The setup is built as XML by saved(), and both tests compare the result
 * with the exact text, an empty string meaning there is nothing to report.
 */
#include "plugins/Hushwell/DeviceFallback.h"

#include <gtest/gtest.h>

using tamo::plugins::hushwell::DeviceFallback;

namespace
{
std::unique_ptr<juce::XmlElement> saved (const char* type, const char* output, const char* input)
{
    // Written even when empty, which the second test relies on.
    auto xml = std::make_unique<juce::XmlElement> ("DEVICESETUP");
    xml->setAttribute ("deviceType", type);
    // An empty name leaves its attribute out; the pointer itself must not be null, since its first
    // character is read.
    if (*output != 0)
        xml->setAttribute ("audioOutputDeviceName", output);
    if (*input != 0)
        xml->setAttribute ("audioInputDeviceName", input);
    return xml;
}
} // namespace

TEST (DeviceFallback, NamesWhatDidNotOpenAndWhatDidInstead)
{
    struct Case
    {
        const char *type, *output, *input;
        DeviceFallback::Opened opened;
        const char* notice;
    };
    // Equal output and input names are expected once, differing ones with the input in brackets.
    // With no names saved, an opened "hw:0" gives no notice, but two empty opened names do.
    const Case cases[] = {
        { "JACK", "system", "system", { "JACK", "system", "system" }, "" },
        { "JACK",
          "system",
          "system",
          { "ALSA", "", "" },
          "Could not open JACK \"system\"; no audio device is open. Audio input is muted." },
        { "JACK",
          "system",
          "system",
          { "ALSA", "default", "default" },
          "Could not open JACK \"system\"; playing through ALSA \"default\" instead. Audio input is muted." },
        { "ALSA",
          "hw:2",
          "hw:3",
          { "ALSA", "default", "default" },
          "Could not open ALSA \"hw:2\" (input \"hw:3\"); playing through ALSA \"default\" instead. Audio input "
          "is muted." },
        { "ALSA",
          "",
          "hw:3",
          { "ALSA", "default", "default" },
          "Could not open ALSA \"hw:3\"; playing through ALSA \"default\" instead. Audio input is muted." },
        { "ALSA", "hw:2", "", { "ALSA", "hw:2", "" }, "" },
        { "ALSA", "", "", { "ALSA", "hw:0", "" }, "" },
        { "ALSA", "", "", { "ALSA", "", "" }, "Could not open ALSA; no audio device is open. Audio input is muted." },
    };
    for (const auto& c : cases)
        EXPECT_EQ (DeviceFallback::describe (saved (c.type, c.output, c.input).get(), c.opened), c.notice)
            << c.type << " " << c.output << " " << c.input;
}

TEST (DeviceFallback, NothingSavedIsNoFallback)
{
    // Nothing is open in these three checks, so the empty result must come from the saved side.
    EXPECT_EQ (DeviceFallback::describe (nullptr, { "ALSA", "", "" }), "");
    EXPECT_EQ (DeviceFallback::describe (saved ("", "system", "").get(), { "ALSA", "", "" }), "");
    const juce::XmlElement other ("SOMETHING");
    EXPECT_EQ (DeviceFallback::describe (&other, { "ALSA", "", "" }), "");
}
