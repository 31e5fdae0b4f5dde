// The audio thread must never allocate: this binary replaces the global allocation functions and
// counts the calls the test thread makes while the real processor runs.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
// Both variables are per thread, so allocations made by other threads are not counted and the
// increment needs no lock.
thread_local bool counting = false;
thread_local long allocations = 0;

// Memory comes from malloc because a new expression here would call itself. operator new must
// return a distinct pointer even for zero bytes, while malloc (0) may return null, so zero becomes
// 1.
void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // bytes at alignment 64 give 163 / 64 * 64 = 128.
    const auto align = (std::size_t) alignment;
    if (void* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // An exception leaving a noexcept function would end the program, so the failure becomes the
    // null pointer that nothrow callers check.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept { return operator new (size, tag); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
// free takes memory from malloc and aligned_alloc alike, so each delete form can end here. The new
// and delete forms must stay replaced together.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
struct CountAllocations
{
    CountAllocations() { counting = true; }
    ~CountAllocations() { counting = false; }
};

// Proves that the replaced operators are in use; without it, a zero count in the next test could
// mean only that nothing was being counted.
TEST (NoAllocation, TheCounterSeesAnAllocation)
{
    allocations = 0;
    {
        CountAllocations scope;
        auto* p = new float[16];
        delete[] p;
    }
    EXPECT_EQ (allocations, 1);
}

TEST (NoAllocation, TenSecondsInBlocksOf1To4096)
{
    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        const double sampleRate = 48000.0;
        auto processor = tamo::test::makePreparedProcessor (sampleRate, 512, channels);
        auto source = tamo::test::signals::noiseBursts (channels, 4096 * 8, sampleRate);
        juce::AudioBuffer<float> block (channels, 4096);
        juce::MidiBuffer midi;
        juce::Random random (11);
        int changes = 0;

        allocations = 0;
        for (int done = 0, sinceChange = 0; done < (int) (10 * sampleRate);)
        {
            // Gives 1 to 4096 samples, so many blocks exceed the 512 the processor was prepared
            // for. The fixed seed repeats the same sequence on each run.
            const int n = 1 + random.nextInt (4096);
            const int offset = random.nextInt (source.getNumSamples() - n);
            for (int c = 0; c < channels; ++c)
                block.copyFrom (c, 0, source, c, offset, n);
            // Refers to the memory of block without copying, and is built before counting starts.
            juce::AudioBuffer<float> hostBlock (block.getArrayOfWritePointers(), channels, 0, n);

            // Automation between blocks, as a host would deliver it (outside the counted span).
            if ((sinceChange += n) > 24000)
            {
                // A change comes after at most 24000 + 4096 = 28096 samples, so 480000 samples
                // hold at least 17, well above the 10 checked below.
                sinceChange = 0;
                ++changes;
                tamo::test::setPlain (*processor, "freq", 2000.0f + 1000.0f * (float) (changes % 10));
                tamo::test::setPlain (*processor, "threshold", -10.0f - 5.0f * (float) (changes % 8));
                tamo::test::setPlain (*processor, "listen", (float) (changes % 3 == 0));
                tamo::test::setPlain (*processor, "bypass", (float) (changes % 4 == 0));
            }

            {
                CountAllocations scope;
                processor->processBlock (hostBlock, midi);
            }
            done += n;
        }
        EXPECT_EQ (allocations, 0);
        EXPECT_GT (changes, 10);
    }
}
} // namespace
