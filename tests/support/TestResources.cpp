/*
 * Looks beside the running executable, so the working directory plays no part.
 */
#include "support/TestResources.h"

namespace tamo::test
{
juce::File testResource (const juce::String& fileName)
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (fileName);
}
} // namespace tamo::test
