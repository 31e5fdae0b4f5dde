// hushwell-wine-core: the product's own code on Windows: the preset folder, the log file and a
// simulated freeze with stack listings and a minidump (the watchdog's clock is driven from here).
#include "Checks.h"

#include "core/Diagnostics.h"
#include "core/Platform.h"
#include "plugins/Hushwell/Processor.h"
#include "support/FrozenThread.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
using tamo::core::Diagnostics;
using tamo::plugins::hushwell::Processor;
using tamo::test::Checks;
using tamo::test::FrozenThread;

// The watchdog's clock, read on its thread through settings.clock and moved on by the test, hence
// atomic. Time stands still unless checkFreezeReport adds to it, which makes ages exact to the
// millisecond.
std::atomic<std::uint64_t> fakeNowMs{ 1000000 };

/** Waits until the watchdog has finished the given number of further checks. */
bool waitForChecks (std::uint64_t count)
{
    // Callers wait for two checks, because one already under way may have read the clock before it
    // was moved; the second began afterwards. Returns false if the time runs out.
    auto& diagnostics = Diagnostics::instance();
    const auto target = diagnostics.watchdogChecks.load() + count;
    // Up to a minute: under Wine on a busy machine the check that writes the minidump can take over 10 s.
    for (int i = 0; i < 12000 && diagnostics.watchdogChecks.load() < target; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return diagnostics.watchdogChecks.load() >= target;
}

// Expects a folder without other user presets, since the last check counts the names exactly. The
// first save also has to come before writeWide, which does not create the folder itself.
void checkPresets (Checks& checks, Processor& processor, const juce::File& appData)
{
    auto& presets = processor.presetManager;
    const auto folder = appData.getChildFile ("Tamo Audio\\Hushwell\\Presets");
    checks.expect (presets.getPresetFolder() == folder,
                   "preset folder " + presets.getPresetFolder().getFullPathName().toStdString());

    processor.stateManager.apvts.getParameter ("threshold")->setValueNotifyingHost (0.25f);
    checks.expect (presets.saveUserPreset ("Wine Vocal"), "a user preset is saved");
    checks.expect (folder.getChildFile ("Wine Vocal.tamopreset").existsAsFile(), "its file lies in the preset folder");
    checks.expect (presets.getUserPresetNames().contains ("Wine Vocal"), "and it is listed");

    // Moves the parameter away from the saved 0.25, so that only a load that really sets it can
    // pass.
    processor.stateManager.apvts.getParameter ("threshold")->setValueNotifyingHost (0.75f);
    checks.expect (presets.loadPreset ("Wine Vocal")
                       && std::abs (processor.stateManager.apvts.getParameter ("threshold")->getValue() - 0.25f)
                              < 1.0e-4f,
                   "loading it brings the value back");

    // Names come from the file system as UTF-16: letters beyond ASCII (one a surrogate pair) are
    // listed and load; a name with an unpaired surrogate, which no UTF-8 can hold, is skipped.
    const auto writeWide = [&folder] (const std::wstring& name)
    {
        // Goes straight to CreateFileW so that the name reaches the file system as the very UTF-16
        // units given, even when they are not valid text.
        const auto path = std::wstring (folder.getFullPathName().toWideCharPointer()) + L"\\" + name + L".tamopreset";
        const HANDLE file =
            CreateFileW (path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        // The size written leaves out the literal's closing null, which would otherwise end up in
        // the file.
        const char text[] = "<PARAMS><PARAM id=\"range\" value=\"9\"/></PARAMS>";
        DWORD written = 0;
        const bool ok = WriteFile (file, text, sizeof (text) - 1, &written, nullptr) != 0;
        CloseHandle (file);
        return ok;
    };
    // wchar_t has 16 bits on Windows, so the last letter is stored as two units, the surrogate
    // pair.
    const std::wstring wide = L"Stimme \u00fc \U0001F3A4";
    checks.expect (writeWide (wide), "a preset with letters beyond ASCII is written");
    // 0xd800 is the first half of a pair, and the dot of the extension follows it instead of a
    // second half. A refusal by the file system is only noted below, not counted as a failure.
    const bool unpairedWritten = writeWide (std::wstring (L"unpaired ") + wchar_t (0xd800));
    const auto names = presets.getUserPresetNames();
    checks.expect (names.contains (juce::String (wide.c_str())) && presets.loadPreset (juce::String (wide.c_str())),
                   "it is listed and loads: " + names.joinIntoString ("|").toStdString());
    // The two are "Wine Vocal" and the wide name; a third would be the unpaired one.
    if (unpairedWritten)
        checks.expect (names.size() == 2, "a name with an unpaired surrogate is not listed");
    else
        std::printf ("note: this file system refused a name with an unpaired surrogate\n");
}

// Needs the watchdog running, so main calls it while the Processor lives. It sets both beats to
// the present, moves the clock to the limit and then one past it, and reads what was added to the
// log.
void checkFreezeReport (Checks& checks)
{
    auto& diagnostics = Diagnostics::instance();
    const juce::File log (diagnostics.getLogPath());
    // Remembers where the log ends, so that earlier lines cannot satisfy the checks below.
    const auto logStart = log.getSize();

    FrozenThread frozen;
    // Must be set before the clock moves. The count of 1 comes back in the report as "Editoren 1",
    // and equal beats give both threads the same age.
    diagnostics.editorCount = 1;
    diagnostics.lastUiBeatMs = fakeNowMs.load();
    diagnostics.lastAudioBeatMs = fakeNowMs.load();

    // From 1000000 to 1005000: the beat is exactly 5000 ms old, the last age that must not be
    // reported.
    fakeNowMs += 5000;
    waitForChecks (2);
    checks.expect (! log.loadFileAsString().substring ((int) logStart).contains ("FREEZE"),
                   "no report with the UI beat exactly 5000 ms old");

    fakeNowMs += 1;
    // The report and the minidump are written within a check, so waiting for finished checks keeps
    // the log from being read halfway.
    waitForChecks (2);
    const auto report = log.loadFileAsString().substring ((int) logStart);
    checks.expect (
        report.contains ("!!! FREEZE DETECTED: UI-Thread seit 5001 ms ohne Herzschlag (Audio vor 5001 ms, Editoren 1)"),
        "a freeze report at 5001 ms");

    const auto header = "--- Stack Thread " + juce::String (frozen.getThreadId()) + " ---";
    // Cuts out this thread's frames alone, up to the next "---". Without that, the function's name
    // in another part of the report could pass the check.
    const auto listing =
        report.fromFirstOccurrenceOf (header, false, false).upToFirstOccurrenceOf ("---", false, false);
    checks.expect (report.contains (header), "a listing for the frozen thread (" + header.toStdString() + ")");
    checks.expect (listing.contains ("FrozenThread::standStillUntilReleased"),
                   "which names the frozen function:\n" + listing.trimEnd().toStdString());

    // The path is the rest of the line after the label. Without such a line the text is empty,
    // which the isNotEmpty test below catches.
    const auto dumpLine =
        report.fromFirstOccurrenceOf ("Minidump: ", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
    const juce::File dump (dumpLine);
    const auto expectedPrefix = "freeze-Hushwell-" + juce::String ((int) GetCurrentProcessId()) + "-";
    checks.expect (dumpLine.isNotEmpty() && dump.getParentDirectory() == juce::File (diagnostics.getDiagDir())
                       && dump.getFileName().startsWith (expectedPrefix) && dump.getFileName().endsWith (".dmp"),
                   "a Minidump line naming " + expectedPrefix.toStdString()
                       + "<tick>.dmp in the diag folder: " + dumpLine.toStdString());

    juce::MemoryBlock contents;
    dump.loadFileAsData (contents);
    // The size is tested first, so memcmp does not read beyond a missing or very short file.
    checks.expect (contents.getSize() > 4 && std::memcmp (contents.getData(), "MDMP", 4) == 0,
                   "the minidump starts with MDMP (" + std::to_string (contents.getSize()) + " bytes)");
    // A missing closing line gives -1, which no position is below, so the check fails then too.
    checks.expect (report.indexOf ("Minidump: ") < report.indexOf ("!!! Freeze-Daten geschrieben"),
                   "the report closes after the dump");

    // Takes back the count set above; no editor was really opened.
    diagnostics.editorCount = 0;
}
} // namespace

// The exit code comes from Checks::finish, 1 if anything failed. A missing APPDATA ends the run
// early, because every path checked below is built on it.
int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    Checks checks;

    const auto appDataText = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});
    if (! checks.expect (appDataText.isNotEmpty(), "APPDATA is set: " + appDataText.toStdString()))
        return checks.finish();
    const juce::File appData (appDataText);

    tamo::core::WatchdogSettings settings;
    settings.checkPeriodMs = 20;
    settings.clock = [] { return fakeNowMs.load(); };
    // Has to come before the Processor is made, since that starts the watchdog, which is to run on
    // the fake clock from the beginning.
    Diagnostics::instance().setWatchdogSettings (settings);

    {
        // The block's end destroys the processor, and the check after it relies on that: "watchdog
        // stopped" must by then be the log's last line.
        Processor processor;

        const auto log =
            appData.getChildFile ("Tamo Audio\\diag\\Hushwell-" + juce::String ((int) GetCurrentProcessId()) + ".log");
        checks.expect (juce::File (Diagnostics::instance().getLogPath()) == log,
                       "log path " + log.getFullPathName().toStdString());
        checks.expect (log.loadFileAsString().contains ("=== session start ==="), "the log starts a session");
        checks.expect (log.loadFileAsString().contains ("] processor CTOR Hushwell v" HUSHWELL_VERSION),
                       "and names the processor");
        // The watchdog thread writes its first line itself, a moment after the processor starts it.
        bool watchdogStarted = false;
        // Up to 100 tries 50 ms apart, about 5 s in real time; the fake clock plays no part here.
        for (int attempt = 0; attempt < 100 && ! watchdogStarted; ++attempt)
        {
            watchdogStarted = log.loadFileAsString().contains ("watchdog started");
            if (! watchdogStarted)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
        checks.expect (watchdogStarted, "the watchdog runs");

        checkPresets (checks, processor, appData);
        checkFreezeReport (checks);
    }

    // Read anew after the processor is gone. endsWith also shows that nothing was logged after the
    // stop.
    const juce::File log (Diagnostics::instance().getLogPath());
    checks.expect (log.loadFileAsString().trimEnd().endsWith ("watchdog stopped"),
                   "the last processor stops the watchdog");
    return checks.finish();
}
