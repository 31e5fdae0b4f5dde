#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace tamo::test
{
/** A fresh folder under the system's temporary folder, deleted with its contents on destruction. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};

/** Points APPDATA at a folder for the lifetime of the object and restores the old value after. */
class ScopedAppData
{
public:
    explicit ScopedAppData (const juce::File& folder);
    ScopedAppData(); // unsets APPDATA
    ~ScopedAppData();

private:
    bool hadValue = false;
    std::string previous;
};

/** Runs the message loop for a while, so that asynchronous messages get delivered. */
void pumpMessages (int milliseconds = 50);

/** Delivers messages until `done` holds, at most `maxMs`; whether it held. */
bool pumpUntil (const std::function<bool()>& done, int maxMs = 3000);
} // namespace tamo::test
