#include "support/TempFolder.h"

#include "core/Platform.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace tamo::test
{
namespace
{
// ctest runs test processes side by side: a name free now may be taken by another process before
// it is created, so every name carries this process's id and a random part.
juce::File uniqueTempFolder()
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    const auto prefix = "hushwell-test-" + juce::String (core::platform::currentProcessId()) + "-";
    for (;;)
    {
        auto candidate =
            base.getChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        if (! candidate.exists())
            return candidate;
    }
}
} // namespace

TempFolder::TempFolder()
    : folder (uniqueTempFolder())
{
    folder.createDirectory();
}

TempFolder::~TempFolder()
{
    // Removed as bytes: tests leave files whose names are no valid UTF-8, which the framework's
    // folder walk must not see.
    std::error_code ignored;
    std::filesystem::remove_all (std::filesystem::path (folder.getFullPathName().toStdString()), ignored);
}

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

bool pumpUntil (const std::function<bool()>& done, int maxMs)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (maxMs);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        pumpMessages (5);
    }
    return true;
}
} // namespace tamo::test
