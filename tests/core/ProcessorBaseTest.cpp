#include "plugins/Hushwell/Processor.h"

#include <gtest/gtest.h>

using tamo::plugins::hushwell::Processor;

TEST (ProcessorBase, ListsTheParametersInHostOrder)
{
    Processor processor;
    juce::StringArray ids;
    for (auto* parameter : processor.getParameters())
        ids.add (dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID());

    EXPECT_EQ (ids, juce::StringArray ({ "bypass", "freq", "threshold", "range", "listen" }));
}
