/*
 * Checks the parameters a freshly built processor publishes, and the product's own parameter
 * table, against one independent table of expected values. Both tests pair entries by index, so
 * order counts as much as content: two swapped parameters fail even if their data is right. The
 * first test reads the live JUCE objects a host would see, the second the static table and its
 * lookup by id.
 */
#include "plugins/Hushwell/Processor.h"
#include "plugins/Hushwell/Parameters.h"
#include "support/ExpectedParameters.h"

#include <gtest/gtest.h>

using tamo::plugins::hushwell::Processor;

TEST (HushwellProcessor, PublishesFiveParametersWithNamesRangesAndDefaultTexts)
{
    Processor processor;
    const auto& parameters = processor.getParameters();
    // Must be a fatal check: the loop runs to the processor's own count, so a surplus parameter
    // would index past the end of the expected table.
    ASSERT_EQ ((size_t) parameters.size(), tamo::test::expectedParameterCount);
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& expected = tamo::test::expectedParameters[i];
        SCOPED_TRACE (expected.id);
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*parameters[i]);
        EXPECT_EQ (parameter.getParameterID(), expected.id);
        EXPECT_EQ (parameter.getName (64), expected.name);
        EXPECT_EQ (parameter.getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (parameter.getVersionHint(), 1);
        EXPECT_EQ (parameter.getNormalisableRange().start, expected.minimum);
        EXPECT_EQ (parameter.getNormalisableRange().end, expected.maximum);
        // The default is held normalised, so it is mapped back through the range first: for "freq"
        // the result must be exactly 6000.
        EXPECT_EQ (parameter.convertFrom0to1 (parameter.getDefaultValue()), expected.defaultValue);
    }
}

// The product's table feeds what the processor cannot say itself: the units of the renderer's
// help and of the LV2 ports.
TEST (HushwellProcessor, ParameterTableHoldsTheExpectedParametersAndUnits)
{
    namespace parameters = tamo::plugins::hushwell::parameters;
    ASSERT_EQ (std::size (parameters::all), tamo::test::expectedParameterCount);
    for (size_t i = 0; i < tamo::test::expectedParameterCount; ++i)
    {
        const auto& expected = tamo::test::expectedParameters[i];
        const auto& spec = parameters::all[i];
        SCOPED_TRACE (expected.id);
        EXPECT_STREQ (spec.id, expected.id);
        EXPECT_STREQ (spec.name, expected.name);
        EXPECT_EQ (spec.minimum, expected.minimum);
        EXPECT_EQ (spec.maximum, expected.maximum);
        EXPECT_EQ (spec.defaultValue, expected.defaultValue);
        EXPECT_STREQ (spec.unit, expected.unit);
        // Compares addresses, so the lookup has to return the table's own entry, not a copy or an
        // earlier entry with the same id.
        EXPECT_EQ (parameters::find (expected.id), &spec);
    }
    EXPECT_EQ (parameters::find ("gain"), nullptr);
}
