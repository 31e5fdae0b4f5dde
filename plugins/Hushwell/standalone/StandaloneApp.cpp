// The Standalone app: JUCE's standalone window around the plug-in, as JUCE's own app makes it (the
// same settings file), plus what JUCE's app leaves silent: when the audio device saved last does
// not open and the device manager falls back to another, the window says which did not open and
// which did, above the editor where JUCE tells that the input is muted, and mutes the input.
#include "plugins/Hushwell/DeviceFallback.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace tamo::plugins::hushwell
{
namespace
{
/** Lies over the strip that JUCE's window shows above the editor while the input is muted, and
    is seen as long as that strip is: the fallback's text and a button to the audio settings. */
class FallbackNotice : public juce::Component, private juce::ComponentListener
{
public:
    FallbackNotice (juce::Component& contentToUse, juce::Component& editorToUse, const juce::String& text,
                    std::function<void()> openSettings)
        : content (contentToUse)
        , editor (&editorToUse)
    {
        setTitle ("Audio device");
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (12.5f));
        label.setColour (juce::Label::textColourId, juce::Colours::black);
        label.setJustificationType (juce::Justification::centredLeft);
        label.setMinimumHorizontalScale (1.0f);
        settingsButton.setButtonText ("Settings...");
        // Found by id in the editor's control map (gui/ControlMap.h), which takes in the whole window.
        setComponentID ("device-notice");
        settingsButton.setComponentID ("device-notice.settings");
        settingsButton.onClick = std::move (openSettings);
        addAndMakeVisible (label);
        addAndMakeVisible (settingsButton);
        setOpaque (true);
        content.addChildComponent (this);
        editor->addComponentListener (this);
        place();
    }

    ~FallbackNotice() override
    {
        if (editor != nullptr)
            editor->removeComponentListener (this);
    }

    // In the colours of the strip it covers.
    void paint (juce::Graphics& g) override
    {
        auto area = getLocalBounds();
        g.setColour (juce::Colours::darkgoldenrod);
        g.fillRect (area.removeFromBottom (1));
        g.setColour (juce::Colours::lightgoldenrodyellow);
        g.fillRect (area);
    }

    void resized() override
    {
        auto area = getLocalBounds().reduced (5, 0);
        settingsButton.setBounds (area.removeFromRight (70).reduced (0, 5));
        label.setBounds (area.withTrimmedRight (4));
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool) override { place(); }

    void place()
    {
        const int top = editor != nullptr ? editor->getY() : 0;
        setBounds (0, 0, content.getWidth(), top);
        setVisible (top > 0);
        toFront (false);
    }

    juce::Component& content;
    juce::Component::SafePointer<juce::Component> editor;
    juce::Label label;
    juce::TextButton settingsButton;
};

class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        settings.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* userSettings = settings.getUserSettings();
        savedSetup = userSettings->getXmlValue ("audioSetup");
        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            userSettings, false);
        window->setVisible (true);
        noteFallback();
    }

    void shutdown() override
    {
        // A fallback the user left as it was keeps the saved choice: JACK, say, is tried again
        // next time, when its server may be running.
        const bool keepSavedSetup = savedSetupFailed && ! audioSettingsChanged();
        notice.reset();
        window.reset(); // saves the device setup that is open
        if (keepSavedSetup)
            settings.getUserSettings()->setValue ("audioSetup", savedSetup.get());
        settings.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        else
            quit();
    }

private:
    void noteFallback()
    {
        auto* holder = window->getPluginHolder();
        auto& devices = holder->deviceManager;
        const bool open = devices.getCurrentAudioDevice() != nullptr;
        const auto setup = devices.getAudioDeviceSetup();
        const auto text = DeviceFallback::describe (
            savedSetup.get(), { devices.getCurrentAudioDeviceType(), open ? setup.outputDeviceName : juce::String(),
                                open ? setup.inputDeviceName : juce::String() });
        if (text.isEmpty())
            return;

        savedSetupFailed = true;
        fallbackSetup = devices.createStateXml();
        holder->getMuteInputValue().setValue (true);
        std::fprintf (stderr, "Hushwell: %s\n", text.toRawUTF8());

        auto* content = window->getContentComponent();
        auto* editor = content != nullptr ? content->getChildComponent (0) : nullptr;
        for (int i = 0; content != nullptr && i < content->getNumChildComponents(); ++i)
            if (auto* child = dynamic_cast<juce::AudioProcessorEditor*> (content->getChildComponent (i)))
                editor = child;
        if (editor != nullptr)
            notice = std::make_unique<FallbackNotice> (*content, *editor, text,
                                                       [holder] { holder->showAudioSettingsDialog(); });
    }

    bool audioSettingsChanged() const
    {
        const auto now = window->getPluginHolder()->deviceManager.createStateXml();
        if (now == nullptr || fallbackSetup == nullptr)
            return now != fallbackSetup;
        return ! now->isEquivalentTo (fallbackSetup.get(), true);
    }

    juce::ApplicationProperties settings;
    std::unique_ptr<juce::XmlElement> savedSetup, fallbackSetup;
    bool savedSetupFailed = false;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    std::unique_ptr<FallbackNotice> notice;
};
} // namespace
} // namespace tamo::plugins::hushwell

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new tamo::plugins::hushwell::StandaloneApp(); }
