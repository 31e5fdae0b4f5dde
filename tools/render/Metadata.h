#pragma once

#include "Renderer.h"

namespace tamo::tools
{
class SoundFileReader;
class SoundFileWriter;

/** Carries the input's metadata over to the freshly opened output, before any audio is written:
    the broadcast extension (bext) with a coding-history line naming this renderer and its
    settings, the cart chunk, cue points and markers with their names, instrument data, a WAV's
    XML chunks (iXML, axml, _PMX) and text tags (LIST/INFO, AIFF text chunks, FLAC comments). The
    chunks of a WAV, RF64 or AIFF input are read from the file and written by the renderer itself,
    as given. Returns the notes: what the output's container cannot hold and was dropped (one
    note), and what had to change to fit it (one more). */
juce::StringArray copyMetadata (const SoundFileReader& reader, SoundFileWriter& writer, const RenderResult& render);

/** The line this renderer adds to a bext coding history (EBU R 98 style, ending in CR LF). */
juce::String codingHistoryLine (const RenderResult& render);
} // namespace tamo::tools
