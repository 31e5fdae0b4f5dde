#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tamo::test
{
/** One malformed audio file: its name (the extension chooses nothing, the bytes do) and bytes. */
struct BrokenAudioFile
{
    juce::String name;
    juce::MemoryBlock bytes;
    bool readable = false; // odd but unambiguous: must render, to finite samples
    int frames = -1;       // when readable: the frames every output must hold (-1: not checked)
};

/** A few dozen small WAV, RF64, AIFF/AIFC, FLAC and other files, each broken in one way a damaged
    or hostile file is: missing or contradictory headers, impossible channel counts, rates and bit
    depths, chunk sizes far beyond the file, data that ends before the header says; and a few that
    are odd but unambiguous, marked readable: among them metadata as real tools write it or get it
    wrong (text in Latin-1, cue counts that lie, names of every length, duplicate ids), which must
    reach every output format with all of their audio. Deterministic. */
std::vector<BrokenAudioFile> makeBrokenAudioCorpus();
} // namespace tamo::test
