#pragma once

#include "core/ProcessExit.h"

#include "core/ProcessorBase.h"
#include "dsp/LevelMeterState.h"
#include "gui/EditorShell.h"
#include "gui/Knob.h"
#include "gui/LookAndFeel.h"
#include "gui/zirivirez/GainReductionView.h"
#include "gui/zirivirez/Layout.h"
#include "gui/zirivirez/LevelMetersView.h"
#include "gui/zirivirez/Plate.h"
#include "gui/zirivirez/PresetTextSkin.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace tamo::gui::zirivirez
{
/** Turns an editor shell into the photographed panel: the plate as the shell's face, the header
    and footer buttons invisible on the pictured places, the live controls at their layout
    positions, and the plate's state boxes kept in step with the plug-in by a 33 ms poll. */
class Front : private core::ExitSafeTimer
{
public:
    Front (EditorShell& shell, core::ProcessorBase& processor, Data data);
    ~Front() override;

    /** An empty layout id means the layout knob named like the parameter. */
    Knob& addKnob (const juce::String& paramId, const juce::String& label, const juce::String& tooltip,
                   const juce::String& layoutId = {});
    juce::Button& addFooterToggle (const juce::String& paramId, const juce::String& tooltip);
    GainReductionView& addGainReductionWindow (const juce::String& id, std::atomic<float>* gainReduction);
    LevelMetersView& addLevelMetersWindow (const juce::String& id, dsp::LevelMeterState* in, dsp::LevelMeterState* out);

    /** One frame: the live windows' step and the state boxes' poll. The timer runs it every 33 ms
        while the editor is shown and, while it is hidden or minimised, only looks four times a
        second whether it is shown again. */
    using core::ExitSafeTimer::timerCallback;
    void onTimer() override;

    /** Switches the plate's state boxes to the plug-in's state. */
    void pollStateBoxes();

    static constexpr int pollIntervalMs = 33;
    static constexpr int hiddenPollIntervalMs = 250;
    /** The scrim's tint over the bypassed panel. */
    static constexpr juce::uint32 scrimArgb = 0x4C3E6B5E;

    const Layout& getLayout() const noexcept { return layout; }
    Plate& getPlate() noexcept { return plate; }
    const std::vector<std::unique_ptr<Knob>>& getKnobs() const noexcept { return knobs; }
    const std::vector<std::unique_ptr<juce::Button>>& getFooterToggles() const noexcept { return footerToggles; }
    const std::vector<std::unique_ptr<WindowView>>& getWindows() const noexcept { return windows; }

private:
    struct StateBoxPredicate
    {
        juce::String id;
        std::function<bool()> isOn;
    };

    bool isHidden() const;
    void registerStateBoxes();
    void addStateBox (const juce::String& id, std::function<bool()> isOn);
    void applyHeaderLayout();
    juce::Rectangle<int> basePlacement (const ItemSpec& item) const;
    void placeWindow (const juce::String& id, std::unique_ptr<WindowView> view);

    EditorShell& shell;
    core::ProcessorBase& processor;
    Layout layout;
    Plate plate;
    InvisibleButtonLookAndFeel invisibleLook;
    std::unique_ptr<PresetTextSkin> presetSkin;
    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<juce::Button>> footerToggles;
    std::vector<std::unique_ptr<WindowView>> windows;
    std::vector<StateBoxPredicate> stateBoxPredicates;
    bool hidden = false;
    int framesUntilShownCheck = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Front)
};
} // namespace tamo::gui::zirivirez
