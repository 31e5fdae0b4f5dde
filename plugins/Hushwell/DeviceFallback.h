#pragma once

#include <juce_core/juce_core.h>

namespace tamo::plugins::hushwell
{
/** The Standalone app's word when the audio device it used last did not open.

    JUCE's device manager, given the saved setup, opens the default device of the default type when
    the saved type or device fails (JACK with no server running, a sound card that is gone) and
    says nothing. The app compares what it saved with what opened, tells the user in its window,
    and mutes the input: the device that opened instead may be a microphone next to the speakers. */
struct DeviceFallback
{
    /** What is open: the device type and the output and input devices (empty: none). */
    struct Opened
    {
        juce::String type, output, input;
    };

    /** The notice for a saved setup (the app's "audioSetup" element, a DEVICESETUP) that did not
        open, naming what was tried and what opened instead; empty when it opened or none was saved. */
    static juce::String describe (const juce::XmlElement* saved, const Opened& opened);
};
} // namespace tamo::plugins::hushwell
