// Parameter changes made on the audio thread: in the parameter at once, told to its listeners only
// when the message thread delivers, once per change, and never for a value that stood still.
#include "core/ParameterChangeRelay.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using tamo::core::ParameterChangeRelay;
using Processor = tamo::test::TestProcessor;

constexpr int bypass = 0, freq = 1, threshold = 2;

struct HeardChanges final : juce::AudioProcessorParameter::Listener
{
    std::vector<std::pair<int, float>> heard;
    std::vector<std::thread::id> threads;

    void parameterValueChanged (int index, float value) override
    {
        heard.emplace_back (index, value);
        threads.push_back (std::this_thread::get_id());
    }
    void parameterGestureChanged (int, bool) override {}
};

TEST (ParameterChangeRelay, AValueSetOnTheAudioThreadIsInTheParameterAtOnceAndToldOnlyWhenDelivered)
{
    Processor processor;
    ParameterChangeRelay relay (processor);
    HeardChanges listener;
    auto& parameters = processor.getParameters();
    for (auto* parameter : parameters)
        parameter->addListener (&listener);

    std::thread audio (
        [&]
        {
            relay.set (freq, 0.25f);
            relay.set (threshold, 0.75f);
            relay.set (freq, 0.5f);                                           // the later value is the one told
            relay.set (bypass, parameters.getUnchecked (bypass)->getValue()); // unchanged: not marked
            relay.set (99, 1.0f);                                             // no such parameter
        });
    audio.join();

    // Within the parameters' own steps (0.1 Hz).
    EXPECT_NEAR (parameters.getUnchecked (freq)->getValue(), 0.5f, 1.0e-5f);
    EXPECT_NEAR (parameters.getUnchecked (threshold)->getValue(), 0.75f, 1.0e-5f);
    EXPECT_TRUE (listener.heard.empty()) << "the audio thread told a listener";

    relay.deliver();
    ASSERT_EQ (listener.heard.size(), 2u);
    EXPECT_EQ (listener.heard[0].first, freq);
    EXPECT_NEAR (listener.heard[0].second, 0.5f, 1.0e-5f);
    EXPECT_EQ (listener.heard[1].first, threshold);
    EXPECT_NEAR (listener.heard[1].second, 0.75f, 1.0e-5f);
    for (auto id : listener.threads)
        EXPECT_EQ (id, std::this_thread::get_id());

    relay.deliver(); // nothing new
    EXPECT_EQ (listener.heard.size(), 2u);

    // The value tree the state is saved from follows once told.
    const auto& ranged = *static_cast<juce::RangedAudioParameter*> (parameters.getUnchecked (freq));
    EXPECT_NEAR (processor.stateManager.apvts.getRawParameterValue ("freq")->load(), ranged.convertFrom0to1 (0.5f),
                 0.05f);

    for (auto* parameter : parameters)
        parameter->removeListener (&listener);
}

TEST (ParameterChangeRelay, DeliveryRunsInsideWhatTheFormatWrapsAroundIt)
{
    Processor processor;
    ParameterChangeRelay relay (processor);
    int wrapped = 0;
    relay.aroundDelivery = [&] (const std::function<void()>& tell)
    {
        ++wrapped;
        tell();
    };
    relay.deliver();
    EXPECT_EQ (wrapped, 0) << "nothing marked: nothing to wrap";
    relay.set (freq, 0.1f);
    relay.deliver();
    EXPECT_EQ (wrapped, 1);
}

TEST (ParameterChangeRelay, DestroyedOnAnotherThreadWaitsForTheDeliveryUnderWay)
{
    // An LV2 host cleans up on its own thread while the message thread may be telling listeners
    // of the last blocks' changes: the processor goes right after the relay.
    Processor processor;
    auto relay = std::make_unique<ParameterChangeRelay> (processor);
    relay->set (freq, 0.25f);

    std::mutex lock;
    std::condition_variable changed;
    bool destroyed = false;
    bool destroyedWhileTelling = false;
    int told = 0;
    std::thread host;

    struct DestroyWhileTold final : juce::AudioProcessorParameter::Listener
    {
        std::function<void()> told;
        void parameterValueChanged (int, float) override { told(); }
        void parameterGestureChanged (int, bool) override {}
    } listener;
    listener.told = [&]
    {
        ++told;
        host = std::thread (
            [&]
            {
                relay.reset();
                const std::lock_guard<std::mutex> guard (lock);
                destroyed = true;
                changed.notify_all();
            });
        // Not waited out when the destructor waits; enough for it to finish otherwise.
        std::unique_lock<std::mutex> guard (lock);
        destroyedWhileTelling = changed.wait_for (guard, std::chrono::milliseconds (200), [&] { return destroyed; });
    };
    auto& parameter = *processor.getParameters().getUnchecked (freq);
    parameter.addListener (&listener);

    relay->deliver();
    host.join();
    parameter.removeListener (&listener);

    EXPECT_FALSE (destroyedWhileTelling) << "the relay was destroyed while it told a listener";
    EXPECT_TRUE (destroyed);
    EXPECT_EQ (told, 1);
}
} // namespace
