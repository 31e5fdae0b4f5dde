#pragma once

#include <juce_core/juce_core.h>

namespace tamo::test
{
/** A file a test program reads, found beside the program's binary (hushwell_add_test's RESOURCES
    copies it there), so that the program runs the same outside ctest. A file that is not there
    gives a File that does not exist, and the test fails on it. */
juce::File testResource (const juce::String& fileName);
} // namespace tamo::test
