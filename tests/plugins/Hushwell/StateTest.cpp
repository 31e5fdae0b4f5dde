/*
 * Exercises how the processor's settings survive saving, loading, A/B switching and undo, and how
 * loading copes with damaged data. Most tests change plain parameter values on one processor, turn
 * its state into a binary blob and load that into a second processor whose values were set
 * differently beforehand, so that a load that did nothing would show. Blobs come from the
 * processor's own save or from a ValueTree altered by hand and written in JUCE's binary format.
 * Tests that need current parameter values in the tree, or an undo step for them, call copyState
 * first to flush them there.
 */
#include "core/StateBlobCheck.h"
#include "plugins/Hushwell/Processor.h"
#include "support/Parameters.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <random>

using tamo::plugins::hushwell::Processor;

namespace
{
using tamo::test::plainValue;
using tamo::test::setPlain;

juce::MemoryBlock saveState (Processor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Writes any tree as a blob without the processor's save path, so tests can build states that a
// save would not produce.
juce::MemoryBlock blobOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream stream (block, false);
    tree.writeToStream (stream);
    // The stream may allocate ahead of what it has written; flushing trims the block to the
    // written length, so the result carries no spare bytes.
    stream.flush();
    return block;
}

// One snapshot of the five plain values. Equality is exact, without tolerance, and a NaN in any
// field makes two snapshots unequal.
struct Values
{
    float freq, threshold, range, listen, bypass;
    bool operator== (const Values& other) const
    {
        return freq == other.freq && threshold == other.threshold && range == other.range && listen == other.listen
               && bypass == other.bypass;
    }
};

// The values are matched to the fields by position, so their order here must stay that of the
// struct.
Values valuesOf (Processor& processor)
{
    return { plainValue (processor, "freq"), plainValue (processor, "threshold"), plainValue (processor, "range"),
             plainValue (processor, "listen"), plainValue (processor, "bypass") };
}
} // namespace

TEST (StateManager, RoundTripsValuesVersionAndScale)
{
    Processor source;
    setPlain (source, "freq", 7500.0f);
    setPlain (source, "threshold", -41.5f);
    setPlain (source, "listen", 1.0f);
    source.stateManager.editorScale = 1.5f;
    const auto blob = saveState (source);

    // Parsed with JUCE directly rather than through the loader, which checks the stored form
    // itself: root type, version and the scale's type.
    const auto tree = juce::ValueTree::readFromData (blob.getData(), blob.getSize());
    EXPECT_EQ (tree.getType().toString(), "PARAMS");
    EXPECT_EQ (static_cast<int> (tree.getProperty ("stateVersion")), 2);
    EXPECT_TRUE (tree.getProperty ("editorScale").isDouble());

    Processor target;
    // The source never touched "range", so its blob holds the default 12. Starting the target at 3
    // makes the later comparison prove that the load overwrote it.
    setPlain (target, "range", 3.0f); // leaves something to undo
    target.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    EXPECT_EQ (valuesOf (target), valuesOf (source));
    EXPECT_FLOAT_EQ (target.stateManager.editorScale.load(), 1.5f);
    // A load also empties the undo history, so undo cannot step back across it to the range of 3.
    EXPECT_FALSE (target.stateManager.undoManager.canUndo());
    EXPECT_EQ (static_cast<int> (target.stateManager.apvts.state.getProperty ("stateVersion")), 2);

    // The blob is exactly as long as what was written, and writing again replaces it.
    juce::MemoryBlock reused (100000, true);
    target.getStateInformation (reused);
    EXPECT_EQ (reused.getSize(), saveState (target).getSize());
}

TEST (StateManager, OlderAndIncompleteStatesLoadWithDefaults)
{
    Processor source;
    setPlain (source, "range", 20.0f);
    setPlain (source, "threshold", -12.0f);
    auto tree = source.stateManager.apvts.copyState();
    tree.setProperty ("stateVersion", 1, nullptr);
    // Counts down because removing a child shifts the ones after it; the indexes still to be
    // visited stay valid.
    for (int i = tree.getNumChildren(); --i >= 0;)
        if (tree.getChild (i).getProperty ("id") == "range")
            tree.removeChild (i, nullptr);
    const auto blob = blobOf (tree); // no "editorScale"

    Processor target;
    target.stateManager.editorScale = 2.0f;
    // Neither this 5 nor the source's 20 may remain: a parameter absent from the blob goes to its
    // default of 12. The scale likewise goes from 2 to 1.
    setPlain (target, "range", 5.0f);
    target.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));

    EXPECT_FLOAT_EQ (plainValue (target, "threshold"), -12.0f);
    EXPECT_FLOAT_EQ (plainValue (target, "range"), 12.0f);
    EXPECT_FLOAT_EQ (target.stateManager.editorScale.load(), 1.0f);
}

TEST (StateManager, NonFiniteValuesAndScaleFallBackToDefaults)
{
    Processor source;
    auto tree = source.stateManager.apvts.copyState();
    tree.setProperty ("editorScale", std::nan (""), nullptr);
    // The loop variable is a handle to the shared node, not a deep copy, so setting a property on
    // it changes the tree itself.
    for (auto child : tree)
        if (child.getProperty ("id") == "threshold")
            child.setProperty ("value", std::numeric_limits<double>::infinity(), nullptr);
    const auto blob = blobOf (tree);

    Processor target;
    // Starting at -50 separates falling back to the default (-30) from merely ignoring the
    // infinite value, which would leave -50.
    setPlain (target, "threshold", -50.0f);
    target.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    EXPECT_FLOAT_EQ (plainValue (target, "threshold"), -30.0f);
    EXPECT_FLOAT_EQ (target.stateManager.editorScale.load(), 1.0f);
}

TEST (StateManager, ForeignOrEmptyStatesChangeNothing)
{
    Processor processor;
    // Both this value and the scale of 1.25 differ from the defaults, so a refused state that
    // reset the processor would fail as surely as one that was applied.
    setPlain (processor, "freq", 9000.0f);
    processor.stateManager.editorScale = 1.25f;
    const auto before = valuesOf (processor);

    juce::ValueTree foreign ("SOMETHING");
    foreign.setProperty ("editorScale", 2.0, nullptr);
    const auto foreignBlob = blobOf (foreign);
    const auto emptyTreeBlob = blobOf (juce::ValueTree());

    // Four ways to be refused: a root of another type, an invalid tree, a null pointer with a
    // positive size, and a real pointer with size zero.
    processor.setStateInformation (foreignBlob.getData(), static_cast<int> (foreignBlob.getSize()));
    processor.setStateInformation (emptyTreeBlob.getData(), static_cast<int> (emptyTreeBlob.getSize()));
    processor.setStateInformation (nullptr, 10);
    processor.setStateInformation (foreignBlob.getData(), 0);

    EXPECT_EQ (valuesOf (processor), before);
    EXPECT_FLOAT_EQ (processor.stateManager.editorScale.load(), 1.25f);
}

// Mutated host states: each must be refused (state untouched) or read, promptly, and never crash.
TEST (StateManager, SurvivesMutatedBlobs)
{
    Processor source;
    setPlain (source, "freq", 4321.0f);
    const auto valid = saveState (source);
    const auto* bytes = static_cast<const uint8_t*> (valid.getData());
    const int size = static_cast<int> (valid.getSize());

    Processor target;
    // For a valid blob of n bytes this collects n truncations, 3n single-byte changes and 300
    // noise blobs: 200 bytes would give 200 + 600 + 300 = 1100.
    std::vector<std::vector<uint8_t>> mutations;

    // Starts at length zero, so the first entry is an empty vector, whose data pointer may be
    // null.
    for (int length = 0; length < size; ++length) // every truncation
        mutations.emplace_back (bytes, bytes + length);

    for (int position = 0; position < size; ++position) // every byte flipped, and set to 0xff and 0x7f
        for (uint8_t replacement : { static_cast<uint8_t> (bytes[position] ^ 0xff), uint8_t{ 0xff }, uint8_t{ 0x7f } })
        {
            // Each change starts from a fresh copy of the valid bytes, so exactly one position is
            // altered per blob.
            mutations.emplace_back (bytes, bytes + size);
            mutations.back()[static_cast<size_t> (position)] = replacement;
        }

    // The fixed seed makes the noise the same on every run, so a failure can be repeated.
    std::mt19937 random (1234);
    for (int i = 0; i < 300; ++i) // random noise of random length
    {
        std::vector<uint8_t> noise (static_cast<size_t> (random() % 200 + 1));
        for (auto& b : noise)
            b = static_cast<uint8_t> (random());
        mutations.push_back (std::move (noise));
    }

    const auto start = std::chrono::steady_clock::now();
    // One target takes all the blobs in turn, so whatever an accepted one leaves behind is the
    // starting point for the next.
    for (const auto& blob : mutations)
        target.setStateInformation (blob.data(), static_cast<int> (blob.size()));
    const auto elapsed = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    std::printf ("%zu mutated states handled in %.1f ms\n", mutations.size(), elapsed);

    // A changed blob may still be readable and alter a value, so no particular values are expected
    // at the end, only finite ones.
    for (const auto& parameter : tamo::test::expectedParameters)
        EXPECT_TRUE (std::isfinite (plainValue (target, parameter.id))) << parameter.id;
}

TEST (StateBlobCheck, RefusesImplausibleCountsAndNesting)
{
    Processor processor;
    const auto valid = saveState (processor);
    EXPECT_TRUE (tamo::core::StateBlobCheck::isSound (valid.getData(), valid.getSize()));

    // Root "PARAMS", then a property count claiming 2^31-1 properties.
    const uint8_t hugePropertyCount[] = { 'P', 'A', 'R', 'A', 'M', 'S', 0, 4, 0xff, 0xff, 0xff, 0x7f, 'x', 0, 0 };
    // No properties, then 100 million children that the blob does not hold.
    const uint8_t hugeChildCount[] = { 'P', 'A', 'R', 'A', 'M', 'S', 0, 0, 4, 0x00, 0xe1, 0xf5, 0x05, 'P', 0, 0, 0 };
    // A negative property count.
    const uint8_t negativeCount[] = { 'P', 'A', 'R', 'A', 'M', 'S', 0, 0x81, 1, 0 };
    // An unterminated type name.
    const uint8_t unterminated[] = { 'P', 'A', 'R', 'A', 'M', 'S' };
    // An int value whose size byte claims more bytes than remain.
    const uint8_t overlongValue[] = { 'P', 0, 1, 'v', 0, 1, 60, 1, 0, 0, 0 };

    // Only the first entry spells out its type; the list's element type is deduced from it and the
    // bare braces after it convert to that.
    for (auto [data, size] : { std::pair<const void*, size_t>{ hugePropertyCount, sizeof (hugePropertyCount) },
                               { hugeChildCount, sizeof (hugeChildCount) },
                               { negativeCount, sizeof (negativeCount) },
                               { unterminated, sizeof (unterminated) },
                               { overlongValue, sizeof (overlongValue) } })
        EXPECT_FALSE (tamo::core::StateBlobCheck::isSound (data, size));

    // Nesting: fine at the limit, refused beyond it.
    auto nested = [] (int depth)
    {
        // Depth counts the levels below the root: nested (2) is PARAMS holding N holding N. Trees
        // are shared handles, so moving node down leaves root at the top.
        juce::ValueTree root ("PARAMS");
        auto node = root;
        for (int i = 0; i < depth; ++i)
        {
            juce::ValueTree child ("N");
            node.appendChild (child, nullptr);
            node = child;
        }
        return blobOf (root);
    };
    // The limit comes from the checker itself, so this case follows it if it changes; the fixed
    // 2000 below has to stay above it.
    const auto atLimit = nested (tamo::core::StateBlobCheck::defaultMaxDepth);
    const auto tooDeep = nested (2000);
    EXPECT_TRUE (tamo::core::StateBlobCheck::isSound (atLimit.getData(), atLimit.getSize()));
    EXPECT_FALSE (tamo::core::StateBlobCheck::isSound (tooDeep.getData(), tooDeep.getSize()));

    // Values of every kind the framework writes, arrays included, pass.
    juce::ValueTree rich ("PARAMS");
    juce::Array<juce::var> list{ 1, 2.5, "three", juce::var (juce::Array<juce::var>{ true, false }) };
    rich.setProperty ("i", 7, nullptr);
    rich.setProperty ("d", 0.5, nullptr);
    rich.setProperty ("s", "text", nullptr);
    // The cast comes before the shift because shifting a 32-bit int by 40 is undefined; the result
    // needs the 64-bit integer kind.
    rich.setProperty ("l", static_cast<juce::int64> (1) << 40, nullptr);
    rich.setProperty ("a", list, nullptr);
    rich.setProperty ("b", juce::var (juce::MemoryBlock ("abc", 3)), nullptr);
    rich.setProperty ("t", true, nullptr);
    const auto richBlob = blobOf (rich);
    EXPECT_TRUE (tamo::core::StateBlobCheck::isSound (richBlob.getData(), richBlob.getSize()));
}

TEST (StateManager, ABSlotsKeepTheirOwnSettings)
{
    Processor processor;
    auto& state = processor.stateManager;
    EXPECT_EQ (state.getCurrentSlot(), 0);

    EXPECT_EQ (state.toggleAB(), 1); // B starts as a copy of A
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -30.0f);

    setPlain (processor, "threshold", -45.0f);
    // Leaving B stores its -45 and brings back A's -30. The switch also leaves nothing to undo, so
    // undo cannot carry one slot's edit into the other.
    EXPECT_EQ (state.toggleAB(), 0);
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -30.0f);
    EXPECT_FALSE (state.undoManager.canUndo());

    EXPECT_EQ (state.toggleAB(), 1);
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -45.0f);
}

TEST (StateManager, UndoStepsFollowTransactions)
{
    Processor processor;
    auto& state = processor.stateManager;
    // The tree (and so the undo history) takes parameter values when they are flushed to it.
    auto edit = [&] (const char* id, float value)
    {
        setPlain (processor, id, value);
        state.apvts.copyState();
    };
    // Opens a transaction before the first edit, so the two range edits form one step and the
    // frequency edit after the next call forms another.
    state.beginUndoTransaction();
    edit ("range", 6.0f);
    edit ("range", 8.0f);
    state.beginUndoTransaction();
    edit ("freq", 9000.0f);

    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_FLOAT_EQ (plainValue (processor, "freq"), 6000.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "range"), 8.0f);
    // One undo takes range from 8 straight to its default 12, without stopping at 6, because both
    // edits share a transaction.
    ASSERT_TRUE (state.undoManager.undo());
    EXPECT_FLOAT_EQ (plainValue (processor, "range"), 12.0f);
}

TEST (StateManager, UnknownIdsShareOnePlaceholderParameter)
{
    Processor processor;
    // The lookup returns a reference, so even an unknown id must yield an object. The count of
    // five below shows that the placeholder is not among the parameters the host sees.
    auto& first = processor.stateManager.getParameter ("delta");
    auto& second = processor.stateManager.getParameter ("anything");
    EXPECT_EQ (&first, &second);
    EXPECT_EQ (first.getName (32), "Missing");
    EXPECT_EQ (first.getParameterID(), "__missing__");
    EXPECT_EQ (processor.getParameters().size(), 5);
    EXPECT_EQ (&processor.stateManager.getParameter ("freq"), processor.stateManager.apvts.getParameter ("freq"));
}

// A host may leave a bool anywhere between 0 and 1; every kind of load leaves it exactly 0 or 1.
TEST (StateManager, BoolParametersAreExactAfterEveryLoad)
{
    Processor processor;
    auto& state = processor.stateManager;
    auto* listen = state.apvts.getParameter ("listen");
    auto* bypass = state.apvts.getParameter ("bypass");
    juce::MemoryBlock allOff;
    // Saved while both switches are at their default, off, so the "state" load has a clean pair of
    // zeros to restore.
    state.writeState (allOff);
    state.toggleAB(); // B exists from here on

    // Each entry is a different route by which stored values reach the parameters; the name goes
    // into the failure message.
    const std::pair<const char*, std::function<void()>> loads[] = {
        { "state", [&] { state.readState (allOff.getData(), (int) allOff.getSize()); } },
        { "slot", [&] { state.toggleAB(); } },
        { "preset", [&] { processor.presetManager.loadPreset ("Default"); } },
    };
    for (const auto& [what, load] : loads)
    {
        // One value on each side of one half, so rounding is tried in both directions. For "slot",
        // the second pass returns to the slot that was left while the switches stood at 0.21.
        for (const float raw : { 0.21f, 0.79f })
        {
            listen->setValueNotifyingHost (raw);
            bypass->setValueNotifyingHost (raw);
            load();
            EXPECT_TRUE (listen->getValue() == 0.0f || listen->getValue() == 1.0f) << what << " " << listen->getValue();
            EXPECT_TRUE (bypass->getValue() == 0.0f || bypass->getValue() == 1.0f) << what << " " << bypass->getValue();
        }
    }
}
