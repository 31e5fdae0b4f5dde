#pragma once

#include <clap/ext/gui.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tamo::plugins::hushwell::clap
{
class Instance;

/** The editor embedded in the host's window (X11 on Linux, Win32 on Windows): created, parented,
    shown, hidden and destroyed on the host's main thread. Its size follows the editor's rules
    (560 x 480 x scale, 75 ... 200 %, aspect 7 : 6); a size the editor takes itself (the settings
    menu's window size, the corner) is asked of the host. */
class EditorHost final : private juce::ComponentListener
{
public:
    static const clap_plugin_gui_t extension;

    /** The editor needs JUCE's event loop running (Linux: the host's timer-support). */
    static bool supported (const Instance& instance) noexcept;

    explicit EditorHost (Instance& instance);
    ~EditorHost() override;

    EditorHost (const EditorHost&) = delete;
    EditorHost& operator= (const EditorHost&) = delete;

    /** The nearest size the editor takes to width x height. */
    static void adjust (uint32_t& width, uint32_t& height) noexcept;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    Instance& instance;
    const clap_host_gui_t* const hostGui;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool settingHostSize = false;
    int agreedWidth = 0, agreedHeight = 0;

    friend struct GuiCalls;
};
} // namespace tamo::plugins::hushwell::clap
