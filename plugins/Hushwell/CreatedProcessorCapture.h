#pragma once

namespace juce
{
class AudioProcessor;
}

namespace tamo::plugins::hushwell
{
/** Tells a caller which processor a plug-in wrapper built while the capture was in scope.

    JUCE's LV2 wrapper builds its processor through createPluginFilter() inside instantiate(), on
    the calling thread, and gives no way to reach it afterwards; the LV2 entry point needs it to map
    the host's control ports onto the parameters. A capture is per thread and only listens while it
    lives, so the other formats, and a wrapper that builds a processor elsewhere, are unaffected. */
class CreatedProcessorCapture
{
public:
    CreatedProcessorCapture() noexcept;
    ~CreatedProcessorCapture();

    CreatedProcessorCapture (const CreatedProcessorCapture&) = delete;
    CreatedProcessorCapture& operator= (const CreatedProcessorCapture&) = delete;

    /** Called by the plug-in factory with every processor it makes. */
    static void noteCreated (juce::AudioProcessor& processor) noexcept;

    /** The processor made on this thread while this capture lived, or null. */
    juce::AudioProcessor* get() const noexcept { return created; }

private:
    juce::AudioProcessor* created = nullptr;
    CreatedProcessorCapture* outer = nullptr;
};
} // namespace tamo::plugins::hushwell
