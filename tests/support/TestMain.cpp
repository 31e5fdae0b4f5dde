#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
/** Brings JUCE's message manager up for the whole run: change broadcasters, timers and
    components need it, and the test thread acts as the message thread. */
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { initialiser.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

int main (int argc, char** argv)
{
    // Processors made without APPDATA log under the user's state folder: keep the tests' logs in the build.
    ::setenv ("XDG_STATE_HOME", HUSHWELL_TEST_STATE_DIR, 1);
    // JUCE asks gsettings for the desktop's theme; through dconf that leaves ~/.cache/dconf/user
    // behind where no runtime folder is set. The tests want no desktop's settings anyway.
    ::setenv ("GSETTINGS_BACKEND", "memory", 1);
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    return RUN_ALL_TESTS();
}
