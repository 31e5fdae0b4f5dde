// The control ports' bridge with the real processor: the host's port moves and the editor's
// parameter moves, each seen once by the other side.
#include "plugins/Hushwell/lv2/ParameterPortBridge.h"
#include "plugins/Hushwell/Processor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace
{
using tamo::plugins::hushwell::Processor;
using tamo::plugins::hushwell::lv2::ParameterPortBridge;
using Reports = std::vector<std::pair<std::size_t, float>>;

// Port order is the processor's parameter order.
constexpr std::size_t bypass = 0, freq = 1, threshold = 2, listen = 4;

// Joins a real processor, the bridge and an array that plays the host's port buffers. A test moves
// a port by writing to the array and lets applyHostChanges() read it, or moves a parameter through
// setInPlugin() and looks at what report() returns. All values are in plain units, such as 8000
// for freq, not in 0 to 1.
class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the loop, which indexes the ports and the parameters with the same
        // number.
        ASSERT_EQ (bridge.size(), ports.size());
        for (std::size_t i = 0; i < ports.size(); ++i)
        {
            // Every port starts at its parameter's default, so at first the two sides agree and
            // only a test's own moves make a difference.
            ports[i] = plain (i, parameter (i).getDefaultValue());
            // The bridge is given the address, which is why a later write to ports[i] reaches it
            // without connecting again.
            bridge.connect (i, &ports[i]);
        }
    }

    juce::RangedAudioParameter& parameter (std::size_t index)
    {
        // Neither the cast nor getUnchecked checks anything: the index must be below the number of
        // parameters, and each of them must be a RangedAudioParameter.
        return *static_cast<juce::RangedAudioParameter*> (
            processor.getParameters().getUnchecked (static_cast<int> (index)));
    }

    float plain (std::size_t index, float normalised) { return parameter (index).convertFrom0to1 (normalised); }
    float value (std::size_t index) { return plain (index, parameter (index).getValue()); }

    /** What the editor, a preset or a restored state does. */
    void setInPlugin (std::size_t index, float plainValue)
    {
        parameter (index).setValueNotifyingHost (parameter (index).convertTo0to1 (plainValue));
    }

    /** The UI's idle call: reports go out, and the host sets the ports to them (its echo). */
    Reports report()
    {
        // Only the reports are collected here and the ports stay as they are. A test that needs
        // the host's echo writes it into ports itself.
        Reports reports;
        bridge.reportPluginChanges ([&] (std::size_t index, float reported)
                                    { reports.emplace_back (index, reported); });
        return reports;
    }

    // Must be declared before the bridge, which is built from it and has to be destroyed first.
    Processor processor;
    ParameterPortBridge bridge{ processor };
    std::array<float, 5> ports{};
};
} // namespace

TEST_F (BridgeTest, PortsTheHostMovesSetTheirParametersAndNothingIsReportedBack)
{
    // Guards the index constants above: if the processor's order changed, the tests would move the
    // wrong parameter.
    EXPECT_EQ (std::string (parameter (freq).getParameterID().toRawUTF8()), "freq");
    ports[freq] = 8000.0f;
    ports[threshold] = -42.5f;
    ports[listen] = 1.0f;
    bridge.applyHostChanges();
    EXPECT_FLOAT_EQ (value (freq), 8000.0f);
    EXPECT_FLOAT_EQ (value (threshold), -42.5f);
    EXPECT_FLOAT_EQ (value (listen), 1.0f);
    EXPECT_TRUE (report().empty());
}

TEST_F (BridgeTest, ChangesMadeInThePlugInAreReportedOnceAndNotUndoneByPortsThatStayPut)
{
    setInPlugin (freq, 9000.0f);
    setInPlugin (bypass, 1.0f);
    // The ports still hold the old defaults here. They differ from the parameters but have not
    // moved, so they must not overwrite the new values.
    bridge.applyHostChanges();
    EXPECT_FLOAT_EQ (value (freq), 9000.0f);
    // Reports come in port order, not in the order of the changes: freq was set first, yet bypass
    // is listed first.
    EXPECT_EQ (report(), (Reports{ { bypass, 1.0f }, { freq, 9000.0f } }));
    EXPECT_TRUE (report().empty()) << "the host has not answered yet: no second report";
}

TEST_F (BridgeTest, TheHostsEchoesOfADragNeverPullTheKnobBack)
{
    // The editor drags on while the host is still applying the values reported before.
    for (const float step : { 5000.0f, 4000.0f, 3500.0f })
    {
        setInPlugin (freq, step);
        ASSERT_EQ (report(), (Reports{ { freq, step } }));
    }
    for (const float echo : { 5000.0f, 4000.0f, 3500.0f })
    {
        // When the echo of 5000 arrives the knob is already at 3500. Taken for a move by the host,
        // it would throw the knob back in the middle of the drag.
        ports[freq] = echo;
        bridge.applyHostChanges();
        EXPECT_FLOAT_EQ (value (freq), 3500.0f) << "after the echo of " << echo;
    }
    EXPECT_TRUE (report().empty());
}

TEST_F (BridgeTest, AfterTheHostMovedAPortAnEarlierEditorValueIsReportedAgain)
{
    setInPlugin (freq, 5000.0f);
    ASSERT_EQ (report().size(), 1u);
    ports[freq] = 5000.0f; // the echo
    bridge.applyHostChanges();
    ports[freq] = 7000.0f; // the host's own change
    bridge.applyHostChanges();
    ASSERT_FLOAT_EQ (value (freq), 7000.0f);
    // The value 5000 was reported once before, but the host has moved to 7000 since. Comparing
    // with the last reported value alone would swallow this change and leave the host at 7000.
    setInPlugin (freq, 5000.0f);
    EXPECT_EQ (report(), (Reports{ { freq, 5000.0f } }));
}

TEST_F (BridgeTest, AStateRestoredBeforeTheFirstBlockSurvivesPortsAtTheirDefaults)
{
    juce::MemoryBlock state;
    {
        Processor other;
        other.getParameters().getUnchecked (static_cast<int> (freq))->setValueNotifyingHost (0.9f);
        other.getStateInformation (state);
    }
    processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    const auto restored = value (freq);
    // If the restored value happened to equal the port's default, the checks below could not tell
    // a kept state from an overwritten one.
    ASSERT_NE (restored, ports[freq]);
    bridge.applyHostChanges();
    EXPECT_FLOAT_EQ (value (freq), restored);
    EXPECT_EQ (report(), (Reports{ { freq, restored } }));
}

TEST_F (BridgeTest, PortValuesOutsideTheRangeAreClampedAndUnusableOnesIgnored)
{
    ports[freq] = 50000.0f;
    bridge.applyHostChanges();
    EXPECT_FLOAT_EQ (value (freq), 12000.0f);
    // Here the parameter's value does go back to the host, because 12000 is not what the port
    // holds.
    EXPECT_EQ (report(), (Reports{ { freq, 12000.0f } })) << "the host's port is set back into the range";

    ports[threshold] = std::numeric_limits<float>::quiet_NaN();
    ports[listen] = std::numeric_limits<float>::infinity();
    bridge.applyHostChanges();
    // Both values are still the defaults that SetUp wrote to the ports: neither NaN nor infinity
    // is clamped to an end of the range.
    EXPECT_FLOAT_EQ (value (threshold), -30.0f);
    EXPECT_FLOAT_EQ (value (listen), 0.0f);
}

TEST_F (BridgeTest, AnUnconnectedPortLeavesItsParameterToThePlugIn)
{
    // SetUp has connected this port already, so the null pointer takes the connection away again.
    bridge.connect (freq, nullptr);
    setInPlugin (freq, 9000.0f);
    bridge.applyHostChanges();
    EXPECT_FLOAT_EQ (value (freq), 9000.0f);
}
