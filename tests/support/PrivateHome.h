#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace tamo::test
{
/** Runs a host program's tests in a home of their own, made from `folderTemplate` (mkdtemp's
    XXXXXX) and removed afterwards, with the named variables unset and JUCE up for the run: nothing
    the user installed takes part and nothing lands in the user's home. `prepare` sees the new home
    before the tests run. Returns the tests' result, or 1 when no folder could be made. */
template <typename Prepare>
int runTestsInPrivateHome (std::string folderTemplate, std::initializer_list<const char*> variablesToUnset,
                           Prepare&& prepare)
{
    if (::mkdtemp (folderTemplate.data()) == nullptr)
        return 1;
    const juce::File home (folderTemplate);
    ::setenv ("HOME", folderTemplate.c_str(), 1);
    for (const char* variable : variablesToUnset)
        ::unsetenv (variable);
    prepare (home);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }
    home.deleteRecursively();
    return result;
}
} // namespace tamo::test
