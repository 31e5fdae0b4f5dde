#include "support/TempFolder.h"

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace tamo::test
{
TempFolder::TempFolder()
    : folder (
        juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("hushwell-test", "", false))
{
    folder.createDirectory();
}

TempFolder::~TempFolder() { folder.deleteRecursively(); }

ScopedAppData::ScopedAppData (const juce::File& folder)
    : ScopedAppData()
{
    ::setenv ("APPDATA", folder.getFullPathName().toRawUTF8(), 1);
}

ScopedAppData::ScopedAppData()
{
    if (const char* value = std::getenv ("APPDATA"))
    {
        hadValue = true;
        previous = value;
    }
    ::unsetenv ("APPDATA");
}

ScopedAppData::~ScopedAppData()
{
    if (hadValue)
        ::setenv ("APPDATA", previous.c_str(), 1);
    else
        ::unsetenv ("APPDATA");
}

void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
} // namespace tamo::test
