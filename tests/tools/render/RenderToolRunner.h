#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace tamo::test
{
struct RunResult
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
    bool finished = false;
    double seconds = 0.0;
};

/** Runs a program to its end; one that is still running after timeoutMs is killed. */
inline RunResult runTool (const char* program, const juce::StringArray& arguments, int timeoutMs = 60000)
{
    juce::StringArray command;
    command.add (program);
    command.addArray (arguments);
    juce::ChildProcess child;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};

    // Reading blocks until the program ends, so a guard thread ends one that hangs.
    std::mutex mutex;
    std::condition_variable finishedReading;
    bool done = false, killed = false;
    std::thread guard (
        [&]
        {
            std::unique_lock<std::mutex> lock (mutex);
            if (! finishedReading.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return done; }))
            {
                killed = true;
                child.kill();
            }
        });

    RunResult result;
    result.output = child.readAllProcessOutput();
    {
        std::lock_guard<std::mutex> lock (mutex);
        done = true;
    }
    finishedReading.notify_one();
    guard.join();

    child.waitForProcessToFinish (10000);
    result.seconds = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
    result.finished = ! killed;
    result.exitCode = killed ? -1 : (int) child.getExitCode();
    return result;
}

/** The renderer under test: the build's own, or the one HUSHWELL_RENDER names (e.g. a sanitizer build). */
inline const char* renderProgram()
{
    const char* chosen = std::getenv ("HUSHWELL_RENDER");
    return chosen != nullptr && *chosen != '\0' ? chosen : HUSHWELL_RENDER_PATH;
}

inline RunResult render (const juce::StringArray& arguments, int timeoutMs = 60000)
{
    return runTool (renderProgram(), arguments, timeoutMs);
}

/** The renderer refused as it should: the exit code, and one line on stderr that starts with its
    name and holds the message. */
inline ::testing::AssertionResult refusedWithOneLine (const RunResult& result, int exitCode,
                                                      const juce::String& message)
{
    if (result.exitCode != exitCode)
        return ::testing::AssertionFailure() << "exit code " << result.exitCode << ", not " << exitCode << ":\n"
                                             << result.output;
    if (! result.output.startsWith ("hushwell-render: ") || ! result.output.contains (message)
        || juce::StringArray::fromLines (result.output.trim()).size() != 1)
        return ::testing::AssertionFailure() << "not one line \"hushwell-render: ..." << message << "...\":\n"
                                             << result.output;
    return ::testing::AssertionSuccess();
}

/** The JSON object in a run's output (notes on stderr may stand around it). */
inline juce::var jsonReport (const RunResult& result)
{
    const auto text = result.output.fromFirstOccurrenceOf ("{", true, false).upToLastOccurrenceOf ("}", true, false);
    return juce::JSON::parse (text);
}
} // namespace tamo::test
