#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace tamo::tools
{
/** Text as it may go to a terminal: control characters (C0, DEL and C1, which can start escape
    sequences) as \xNN or \u00NN, bytes that are no valid UTF-8 as \xNN, the rest as it is. For
    every message that echoes a file name, preset name or other argument. */
std::string printableText (const juce::String& text);

/** Prints "hushwell-render: " and the message, made printable, on stderr; returns exitCode. */
int complain (const juce::String& message, int exitCode);
} // namespace tamo::tools
