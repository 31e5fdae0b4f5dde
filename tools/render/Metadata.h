#pragma once

#include "Renderer.h"

namespace tamo::tools
{
class SoundFileReader;
class SoundFileWriter;

/** Carries the input's metadata over to the freshly opened output, before any audio is written:
    the broadcast extension (bext) with a coding-history line naming this renderer and its
    settings, the cart chunk, cue points and markers with their names, instrument data, a WAV's
    XML chunks (iXML, axml, _PMX) and text tags (LIST/INFO, AIFF names, FLAC comments). What the output's container
   cannot hold is dropped; the one note returned says what. */
juce::StringArray copyMetadata (const SoundFileReader& reader, SoundFileWriter& writer, const RenderResult& render);

/** The line this renderer adds to a bext coding history (EBU R 98 style, ending in CR LF). */
juce::String codingHistoryLine (const RenderResult& render);
} // namespace tamo::tools
