// The renderer's long-term spectrum: levels against a full-scale sine, at any loudness.
#include "tools/render/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int frameSize = 4096;
constexpr int sineBin = 100;

/** The spectrum of a sine centred on sineBin, the same on both channels or in opposite phase. */
std::vector<float> spectrumOfSine (double amplitude, bool oppositePhase)
{
    std::vector<float> left (frameSize * 8), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        const double phase = 2.0 * 3.14159265358979323846 * sineBin * (double) i / frameSize;
        left[i] = (float) (amplitude * std::sin (phase));
        right[i] = oppositePhase ? -left[i] : left[i];
    }
    tamo::tools::Spectrum spectrum (frameSize);
    const float* channels[] = { left.data(), right.data() };
    spectrum.push (channels, 2, (int) left.size());
    return spectrum.averageDb();
}
} // namespace

TEST (Spectrum, ReadsASineAtItsLevelInItsBinAndLittleElsewhere)
{
    struct Case
    {
        double amplitude;
        double expectedDb;
    };
    // Near the float maximum the frame's sums must not overflow.
    for (const auto& c :
         { Case{ 1.0, 0.0 }, Case{ 0.5, -6.0206 }, Case{ 0.001, -60.0 }, Case{ 3.0e38, 20.0 * std::log10 (3.0e38) } })
    {
        SCOPED_TRACE (c.amplitude);
        const auto db = spectrumOfSine (c.amplitude, false);
        ASSERT_EQ (db.size(), (size_t) frameSize / 2 + 1);
        EXPECT_NEAR (db[sineBin], c.expectedDb, 0.01);
        // The Hann window spreads a centred sine over its two neighbours at half its amplitude.
        EXPECT_NEAR (db[sineBin - 1], c.expectedDb - 6.0206, 0.01);
        EXPECT_NEAR (db[sineBin + 1], c.expectedDb - 6.0206, 0.01);
        for (const int far : { 0, sineBin - 20, sineBin + 20, frameSize / 2 })
            EXPECT_LT (db[(size_t) far], c.expectedDb - 100.0) << "bin " << far;
    }
}

TEST (Spectrum, ChannelsThatCancelInTheMonoSumMeasureNothing)
{
    for (const float db : spectrumOfSine (1.0, true))
        EXPECT_EQ (db, -200.0f);
}
