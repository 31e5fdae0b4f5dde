/*
 * Tests what the processor base class does around a product's own signal code: cutting host blocks
 * into sub-blocks, passing MIDI on, leaving audio alone while unprepared, and answering the host's
 * questions. RecordingProcessor implements the hooks by noting what it receives, and ramp buffers
 * let a sample's value reveal its position. The usual path is prepareToPlay, then processBlock,
 * then a look at the recorded vectors. TestProcessor stands in where the hooks are of no interest.
 */
#include "core/Diagnostics.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

using tamo::core::PluginInfo;
using tamo::core::ProcessorBase;
using tamo::test::TestProcessor;

namespace
{
/** A product that records what the base hands to its hooks. */
class RecordingProcessor : public ProcessorBase
{
public:
    explicit RecordingProcessor (bool wantsMidi = true)
        : ProcessorBase (makeInfo (wantsMidi), {}, {})
    {
    }

    // Static because it runs while the arguments for the base constructor are evaluated, before
    // the object exists.
    static PluginInfo makeInfo (bool wantsMidi)
    {
        PluginInfo info;
        info.name = "Recorder";
        info.version = "0.0.1";
        info.brand = "Tamo Audio";
        info.wantsMidi = wantsMidi;
        return info;
    }

    void prepareDsp (double, int subBlock) override { preparedSubBlock = subBlock; }

    void processDsp (juce::AudioBuffer<float>& buffer) override
    {
        dspSizes.push_back (buffer.getNumSamples());
        // Reading sample 0 of channel 0 requires a non-empty block, so the base must not call this
        // hook with zero samples.
        firstSamples.push_back (buffer.getSample (0, 0));
    }

    // Keeps the start offset, which tells where in the host's block the sub-block lies.
    void processMidi (juce::MidiBuffer&, int start, int) override { midiStarts.push_back (start); }

    juce::AudioProcessorEditor* createEditor() override { return nullptr; }

    // Stays at -1 until prepareDsp runs, a value no valid sub-block size can take.
    int preparedSubBlock = -1;
    std::vector<int> dspSizes, midiStarts;
    std::vector<float> firstSamples;
};

// Every sample holds its own index, the same in both channels, so the first sample of a sub-block
// equals its offset in the host's block.
juce::AudioBuffer<float> rampBuffer (int channels, int samples)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, static_cast<float> (i));
    return buffer;
}
} // namespace

TEST (ProcessorBase, CutsLongHostBlocksIntoAnnouncedSubBlocks)
{
    RecordingProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    auto buffer = rampBuffer (2, 1000);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    // 1000 samples with a limit of 256 give three full pieces and a remainder: 3 * 256 = 768, and
    // 1000 - 768 = 232.
    EXPECT_EQ (processor.dspSizes, (std::vector<int>{ 256, 256, 256, 232 }));
    EXPECT_EQ (processor.midiStarts, (std::vector<int>{ 0, 256, 512, 768 }));
    // Each sub-block refers to the host's memory at its own start.
    EXPECT_EQ (processor.firstSamples, (std::vector<float>{ 0.0f, 256.0f, 512.0f, 768.0f }));
}

// A block below the announced size must not be padded or held back until 512 samples have
// gathered: 100 samples in make one call of 100. The processor is built without MIDI, so that hook
// must stay silent.
TEST (ProcessorBase, ShortBlocksGoWholeAndMidiOnlyWhenWanted)
{
    RecordingProcessor processor (false);
    processor.prepareToPlay (44100.0, 512);

    auto buffer = rampBuffer (1, 100);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    EXPECT_EQ (processor.dspSizes, (std::vector<int>{ 100 }));
    EXPECT_TRUE (processor.midiStarts.empty());
}

// A limit of zero or less could not advance through a block, so it is raised to 1 and the product
// is prepared with that same size.
TEST (ProcessorBase, NonPositiveBlockSizeGivesSubBlocksOfOne)
{
    for (int announced : { 0, -7 })
    {
        RecordingProcessor processor;
        processor.prepareToPlay (48000.0, announced);
        EXPECT_EQ (processor.getMaxSubBlock(), 1);
        EXPECT_EQ (processor.preparedSubBlock, 1);
    }
}

TEST (ProcessorBase, UnpreparedBlocksAreUntouchedButMoveTheAudioHeartbeat)
{
    // This instance is shared by the whole program, so its heartbeat may hold a value from an
    // earlier test.
    auto& diagnostics = tamo::core::Diagnostics::instance();
    RecordingProcessor processor;
    juce::MidiBuffer midi;

    auto check = [&] (const char* when)
    {
        // Cleared on every call, so a non-zero value afterwards can only have been written since.
        diagnostics.lastAudioBeatMs = 0;
        auto buffer = rampBuffer (2, 64);
        processor.processBlock (buffer, midi);
        EXPECT_TRUE (processor.dspSizes.empty()) << when;
        // The last sample of the second channel still holds its index, which shows that the block
        // was neither cleared nor scaled.
        EXPECT_EQ (buffer.getSample (1, 63), 63.0f) << when;
        EXPECT_NE (diagnostics.lastAudioBeatMs, 0u) << when;
    };

    check ("before prepareToPlay");
    processor.prepareToPlay (48000.0, 64);
    processor.releaseResources();
    check ("after releaseResources");

    // Prepared again, so that the missing hook call below is due to the empty buffer and not to
    // the released state.
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> empty (2, 0);
    processor.processBlock (empty, midi);
    EXPECT_TRUE (processor.dspSizes.empty());
}

TEST (ProcessorBase, AcceptsOnlyEqualMonoOrStereoLayouts)
{
    TestProcessor processor;
    using Set = juce::AudioChannelSet;

    struct Case
    {
        Set in, out;
        bool accepted;
    };

    // Equal input and output are not enough: matching 5.1 layouts and a pair of disabled buses are
    // refused too.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (ProcessorBase, AnswersTheHostsFixedQuestions)
{
    TestProcessor processor;
    EXPECT_EQ (processor.getName(), "Testwell");
    // One program with a non-empty name is reported, so a host that asks for program 0 gets a
    // usable answer.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_FALSE (processor.getProgramName (0).isEmpty());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    ASSERT_NE (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getBypassParameter()->getName (32), "Bypass");

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.getLatencySamples(), 0);
}
