#pragma once

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <vector>

namespace tamo::gui
{
/** The embedded typefaces, parsed once per process and shared through
    juce::SharedResourcePointer<TypefaceCache>. Never construct one directly. */
class TypefaceCache
{
public:
    TypefaceCache();

    juce::Typeface::Ptr displayFace;
    juce::Typeface::Ptr textFace;
    juce::Typeface::Ptr mediumFace;
    std::once_flag mediumOnce;

    JUCE_DECLARE_NON_COPYABLE (TypefaceCache)
};

/** One embedded file: the file name recorded with it and its bytes. */
struct EmbeddedFile
{
    juce::String recordedName;
    const void* data = nullptr;
    int size = 0;
};

/** The plug-in's embedded font resources, in resource order. */
std::vector<EmbeddedFile> embeddedFontFiles();

/** True when the recorded name is the candidate itself or ends in "/candidate" or "\candidate". */
bool recordedNameMatches (const juce::String& recordedName, const char* candidate);

/** The first file matching firstName, else secondName (may be null), made into a typeface; null when none. */
juce::Typeface::Ptr findTypefaceIn (const std::vector<EmbeddedFile>& files, const char* firstName,
                                    const char* secondName);

juce::Typeface::Ptr findEmbeddedTypeface (const char* firstName, const char* secondName);

/** Display face; the size is the font's height (ascent plus descent). */
juce::Font makeFont (float height);

/** Text face; the size is the em size, so glyphs come out larger than makeFont's at the same number. */
juce::Font makeTextFont (float height);

/** Medium face (loaded on first use), else the text face; the size is the em size. */
juce::Font makeMediumFont (float height);

/** Weights below 500 give the text face, 500 and above the medium face. */
juce::Font makeFontForWeight (int weight, float height);
} // namespace tamo::gui
