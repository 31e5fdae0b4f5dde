/*
 * Checks the diagnostics log through what ends up on disk: its place, line format, length limits,
 * restart and the clearing of old logs. Each case is a function that never returns; it runs in a
 * child process, sets up the environment, makes processors or calls Diagnostics, and reports
 * through its exit code. The tests at the end start these children with EXPECT_EXIT. Parent and
 * child share one temporary folder, whose path the fixture passes on in an environment variable.
 */
#include "core/Diagnostics.h"
#include "core/Platform.h"
#include "support/TempFolder.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

// The log belongs to the process and is opened once, by its first processor; so every case
// runs in a fresh child process of its own (gtest re-executes the binary for each).
namespace
{
using tamo::core::Diagnostics;
using Processor = tamo::test::TestProcessor;

juce::File logFileFor (const juce::File& appData, unsigned long pid)
{
    return appData.getChildFile ("Tamo Audio/diag/Testwell-" + juce::String (pid) + ".log");
}

/** In the child: ends the process with 0 when the condition holds, else says why. */
[[noreturn]] void finish (bool ok, const juce::String& why = {})
{
    if (! ok)
        std::cerr << "FAILED: " << why << std::endl;
    // Leaves without running destructors or exit handlers, so objects still in scope in the
    // caller, such as a processor, are not torn down and cannot change the result.
    std::_Exit (ok ? 0 : 1);
}

[[noreturn]] void twoProcessorsInOneProcess (const juce::File& appDataFolder)
{
    // Has to come before the first processor, which opens the log and thereby settles its place.
    tamo::test::ScopedAppData appData (appDataFolder);
    {
        // The inner block ends the life of both processors, so their DTOR lines are in the log
        // when it is read below.
        Processor first;
        Processor second;
        first.prepareToPlay (48000.0, 512);
    }
    const auto log = logFileFor (appDataFolder, tamo::core::platform::currentProcessId());
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    lines.removeEmptyStrings();

    // The log pads the thread's number to five places: 42 is written with three spaces in front.
    const auto tid = juce::String (tamo::core::platform::currentThreadId()).paddedLeft (' ', 5);
    int ctors = 0, starts = 0;
    bool formatOk = true, prepareOk = false;
    for (const auto& line : lines)
    {
        const auto message = line.fromFirstOccurrenceOf ("] ", false, false);
        // The literals join into one string, so the version must match to the end of the line.
        ctors += message == "processor CTOR Testwell v" HUSHWELL_VERSION ? 1 : 0;
        starts += message == "=== session start ===" ? 1 : 0;
        prepareOk = prepareOk || message == "prepareToPlay sr=48000 block=512";
        // Expects a line to start like "12:34:56.789 [t": colons at 2 and 5, the dot at 8, three
        // digits, then the bracket at 12, with the thread's number from 15 on. The length is
        // tested first, so the indexes stay inside the line.
        formatOk = formatOk && line.length() > 20 && line[2] == ':' && line[5] == ':' && line[8] == '.'
                   && line.substring (12, 15) == " [t";
        // Only these lines surely come from this thread; others may be the watchdog's.
        if (message.startsWith ("processor"))
            formatOk = formatOk && line.substring (15, 15 + tid.length()) == tid;
    }
    const bool dtorsOk = lines.joinIntoString ("\n").contains ("processor DTOR Testwell");
    finish (ctors == 2 && starts == 1 && prepareOk && formatOk && dtorsOk, lines.joinIntoString ("\n"));
}

// The processor is still alive when the process ends, so the file the test counts must exist from
// construction on.
[[noreturn]] void oneProcessor (const juce::File& appDataFolder)
{
    tamo::test::ScopedAppData appData (appDataFolder);
    Processor processor;
    finish (true);
}

[[noreturn]] void longMessagesAndRestart (const juce::File& appDataFolder)
{
    tamo::test::ScopedAppData appData (appDataFolder);
    Processor processor;
    auto& diagnostics = Diagnostics::instance();
    const std::string longMessage (600, 'x');
    diagnostics.log ("%s", longMessage.c_str());

    const auto log = logFileFor (appDataFolder, tamo::core::platform::currentProcessId());
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    lines.removeEmptyStrings();
    // Not simply the last line: the watchdog thread says "watchdog started" whenever it gets to run.
    juce::String cut;
    for (const auto& line : lines)
        if (line.contains ("xxxxxxxx"))
            cut = line.fromFirstOccurrenceOf ("] ", false, false);
    // Of the 600 characters exactly the first 511 may remain, with nothing added after them.
    if (cut != juce::String::repeatedString ("x", 511))
        finish (false, "long message written as " + juce::String (cut.length()) + " characters");

    const std::string filler (400, 'f');
    // Goes on as long as a write does not shrink the file. Starting from 0 it runs at least once;
    // with lines of a little over 400 bytes, eight megabytes take around 20,000 rounds.
    for (juce::int64 previous = 0; log.getSize() >= previous;) // until the file is emptied
    {
        previous = log.getSize();
        diagnostics.log ("%s", filler.c_str());
    }
    for (int i = 0; i < 10; ++i)
        diagnostics.log ("after %d", i);

    lines.clear();
    lines.addLines (log.loadFileAsString());
    lines.removeEmptyStrings();
    // Exactly ten lines, beginning with "after 0": the restarted file holds neither older lines
    // nor the filler whose write emptied it.
    finish (lines.size() == 10 && lines[0].endsWith ("after 0") && lines[9].endsWith ("after 9"),
            "size after restart " + juce::String (log.getSize()));
}

/** Sets or (with nullptr) unsets an environment variable in the child. */
void setVariable (const char* name, const char* value)
{
    if (value != nullptr)
        ::setenv (name, value, 1);
    else
        ::unsetenv (name);
}

// Without APPDATA the log goes with the user's state: $XDG_STATE_HOME, else ~/.local/state.
[[noreturn]] void withoutAppData (const juce::File& folder, const char* stateHome, const char* home,
                                  const char* expectedBase)
{
    // Given no folder, it stands for an environment without APPDATA, so the two variables below
    // decide.
    tamo::test::ScopedAppData unset;
    setVariable ("XDG_STATE_HOME", stateHome);
    setVariable ("HOME", home);
    {
        Processor processor;
        processor.prepareToPlay (44100.0, 64);
        // Also called when no log could be opened; getting past it is then part of the test.
        Diagnostics::instance().log ("still fine %d", 42);
    }

    // A null expectedBase means that no log may exist: no open file, no path, and nothing created
    // in the folder. finish does not return, so the code below runs only with a base.
    if (expectedBase == nullptr)
        finish (Diagnostics::instance().logFile == nullptr && Diagnostics::instance().getLogPath().empty()
                    && folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0,
                "something was written: " + juce::String (Diagnostics::instance().getLogPath()));

    const auto expected = juce::File (expectedBase)
                              .getChildFile ("Tamo Audio/diag/Testwell-"
                                             + juce::String (tamo::core::platform::currentProcessId()) + ".log");
    // Both the path reported and the text on disk must agree, so a log written elsewhere fails.
    finish (juce::String (Diagnostics::instance().getLogPath()) == expected.getFullPathName()
                && expected.loadFileAsString().contains ("still fine 42"),
            "log at " + juce::String (Diagnostics::instance().getLogPath()));
}

// The first processor keeps the newest 20 logs of the product, its own included.
[[noreturn]] void keepsTheNewestLogs (const juce::File& folder)
{
    tamo::test::ScopedAppData appData (folder);
    const auto diag = folder.getChildFile ("Tamo Audio/diag");
    diag.createDirectory();
    const auto now = juce::Time::getCurrentTime();
    for (int i = 1; i <= 25; ++i) // Testwell-1.log is the oldest
    {
        const auto old = diag.getChildFile ("Testwell-" + juce::String (i) + ".log");
        old.replaceWithText ("old\n");
        // File i is 100 - i hours old, from 99 hours for the first to 75 for the last. The times
        // are set by hand since all the files are written at nearly the same moment.
        old.setLastModificationTime (now - juce::RelativeTime::hours (100 - i));
    }
    diag.getChildFile ("Other-1.log").replaceWithText ("another product\n");
    diag.getChildFile ("Testwell-notes.txt").replaceWithText ("not a log\n");
    // Older than any of the product's logs, so it would be the first to go if other products'
    // files were counted.
    diag.getChildFile ("Other-1.log").setLastModificationTime (now - juce::RelativeTime::days (300));

    Processor processor;
    const auto logs = diag.findChildFiles (juce::File::findFiles, false, "Testwell-*.log");
    bool oldestGone = true;
    // With the new processor's own log there are 25 + 1 = 26 files; keeping 20 removes the six
    // oldest, 1 to 6, and 7 is the oldest to stay.
    for (int i = 1; i <= 6; ++i)
        oldestGone = oldestGone && ! diag.getChildFile ("Testwell-" + juce::String (i) + ".log").exists();
    finish (logs.size() == 20 && oldestGone && diag.getChildFile ("Testwell-7.log").exists()
                && diag.getChildFile ("Other-1.log").exists() && diag.getChildFile ("Testwell-notes.txt").exists()
                && juce::File (Diagnostics::instance().getLogPath()).existsAsFile(),
            juce::String (logs.size()) + " logs");
}

// Registers the products directly, without a processor. The second call must change neither the
// names nor the path.
[[noreturn]] void firstProductNamesTheLog (const juce::File& appDataFolder)
{
    tamo::test::ScopedAppData appData (appDataFolder);
    auto& diagnostics = Diagnostics::instance();
    diagnostics.registerProduct ("Tamo Audio", "Testwell");
    diagnostics.registerProduct ("Other Brand", "Other");
    finish (diagnostics.productName == "Testwell" && diagnostics.brand == "Tamo Audio"
                && juce::String (diagnostics.getLogPath())
                       .endsWith ("Testwell-" + juce::String (tamo::core::platform::currentProcessId()) + ".log"),
            diagnostics.getLogPath());
}

// The threadsafe style starts the binary anew for each child, which inherits the environment.
// Without the variable a child would make a folder of its own, and the parent could not find the
// logs it wants to count.
class DiagnosticsLog : public ::testing::Test
{
protected:
    // The child re-runs the test from the start; it finds the parent's folder in the environment.
    void SetUp() override
    {
        ::testing::FLAGS_gtest_death_test_style = "threadsafe";
        if (const char* inherited = std::getenv (folderVariable))
            folder = juce::File (inherited);
        else
        {
            ownFolder = std::make_unique<tamo::test::TempFolder>();
            folder = ownFolder->get();
            ::setenv (folderVariable, folder.getFullPathName().toRawUTF8(), 1);
        }
    }

    void TearDown() override
    {
        // Only the parent owns the folder. Unsetting the variable lets the next test make a fresh
        // one instead of taking this one's path for inherited.
        if (ownFolder != nullptr)
            ::unsetenv (folderVariable);
    }

    static constexpr const char* folderVariable = "HUSHWELL_DIAGNOSTICS_TEST_FOLDER";
    // Stays null in a child, which only borrows the folder.
    std::unique_ptr<tamo::test::TempFolder> ownFolder;
    juce::File folder;
};
} // namespace

TEST_F (DiagnosticsLog, TwoProcessorsShareOneFileNamedAfterTheProcess)
{
    // The empty pattern accepts any error output, so the exit code alone decides; the reason
    // printed by finish is there for whoever reads a failure.
    EXPECT_EXIT (twoProcessorsInOneProcess (folder), ::testing::ExitedWithCode (0), "");

    // The child wrote its own file; a second process writes a second one.
    EXPECT_EXIT (oneProcessor (folder), ::testing::ExitedWithCode (0), "");
    EXPECT_EQ (folder.getChildFile ("Tamo Audio/diag").getNumberOfChildFiles (juce::File::findFiles, "Testwell-*.log"),
               2);
}

TEST_F (DiagnosticsLog, CutsLongMessagesAndRestartsPastEightMegabytes)
{
    EXPECT_EXIT (longMessagesAndRestart (folder), ::testing::ExitedWithCode (0), "");
}

TEST_F (DiagnosticsLog, WithoutAppDataTheLogGoesWithTheUsersState)
{
    const auto state = folder.getChildFile ("state").getFullPathName();
    const auto home = folder.getChildFile ("home").getFullPathName();
    const auto homeState = folder.getChildFile ("home/.local/state").getFullPathName();
    // HOME is set here as well, to show that XDG_STATE_HOME wins over it. The next call unsets the
    // variable, and the log moves to .local/state under home.
    EXPECT_EXIT (withoutAppData (folder, state.toRawUTF8(), home.toRawUTF8(), state.toRawUTF8()),
                 ::testing::ExitedWithCode (0), "");
    EXPECT_EXIT (withoutAppData (folder, nullptr, home.toRawUTF8(), homeState.toRawUTF8()),
                 ::testing::ExitedWithCode (0), "");
    // Only an absolute XDG_STATE_HOME counts.
    EXPECT_EXIT (withoutAppData (folder, "relative/state", home.toRawUTF8(), homeState.toRawUTF8()),
                 ::testing::ExitedWithCode (0), "");
}

TEST_F (DiagnosticsLog, WithoutAppDataAndHomeThereIsNoLogAndNoFailure)
{
    // The three nulls unset XDG_STATE_HOME, unset HOME and say that no log is expected.
    EXPECT_EXIT (withoutAppData (folder, nullptr, nullptr, nullptr), ::testing::ExitedWithCode (0), "");
}

TEST_F (DiagnosticsLog, TheFirstProcessorKeepsTheNewestTwentyLogs)
{
    EXPECT_EXIT (keepsTheNewestLogs (folder), ::testing::ExitedWithCode (0), "");
}

// Needs a process of its own like the others, as the first registration holds for the whole life
// of the process.
TEST_F (DiagnosticsLog, TheFirstProductNamesTheLog)
{
    EXPECT_EXIT (firstProductNamesTheLog (folder), ::testing::ExitedWithCode (0), "");
}
