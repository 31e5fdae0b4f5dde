#pragma once

#include <juce_core/juce_core.h>

#include <sndfile.h>

namespace tamo::test
{
/** Frames in an audio file as libsndfile reads it; -1 when it does not open. */
inline juce::int64 framesIn (const juce::File& file)
{
    SF_INFO info{};
    SNDFILE* in = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (in == nullptr)
        return -1;
    sf_close (in);
    return info.frames;
}
} // namespace tamo::test
