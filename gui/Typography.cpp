/*
 * Finds typefaces among the embedded font files by file name and turns them into fonts of a
 * requested size. The faces live in a shared cache, two of them found when it is constructed and
 * the medium one on first demand. A face that is not found stays null, and JUCE's default font is
 * then used at the same size, so callers get a usable font either way.
 */
#include "gui/Typography.h"

#include "core/Diagnostics.h"

#include <HushwellFonts.h>

#include <string>

namespace tamo::gui
{
namespace
{
juce::Font fontWithHeight (const juce::Typeface::Ptr& face, float height)
{
    return (face != nullptr ? juce::Font (face) : juce::Font()).withHeight (height);
}

juce::Font fontWithPointHeight (const juce::Typeface::Ptr& face, float height)
{
    return (face != nullptr ? juce::Font (face) : juce::Font()).withPointHeight (height);
}

/** A face as the log names it: its family, or what is drawn instead when it is missing. */
std::string faceName (const juce::Typeface::Ptr& face)
{
    return face != nullptr ? face->getName().toStdString() : std::string ("the system's default sans-serif");
}
} // namespace

TypefaceCache::TypefaceCache()
{
    // Both faces prefer the same file and differ only in their fallback, so titles and text share
    // one design when that file is embedded.
    displayFace = findEmbeddedTypeface ("CoFoSans.ttf", "HankenGrotesk.ttf");
    textFace = findEmbeddedTypeface ("CoFoSans.ttf", "Inter.ttf");
    core::Diagnostics::instance().log ("fonts loaded: %s for titles, %s for text", faceName (displayFace).c_str(),
                                       faceName (textFace).c_str());
}

std::vector<EmbeddedFile> embeddedFontFiles()
{
    std::vector<EmbeddedFile> files;
    for (int i = 0; i < HushwellFonts::namedResourceListSize; ++i)
    {
        const char* resource = HushwellFonts::namedResourceList[i];
        EmbeddedFile file;
        file.recordedName = juce::String::fromUTF8 (HushwellFonts::getNamedResourceOriginalFilename (resource));
        // The call also fills in file.size. The bytes are static program data, so the entry does
        // not own them and copying it is cheap.
        file.data = HushwellFonts::getNamedResource (resource, file.size);
        files.push_back (file);
    }
    return files;
}

bool recordedNameMatches (const juce::String& recordedName, const char* candidate)
{
    const auto name = juce::String::fromUTF8 (candidate);
    // An empty candidate would otherwise match a recorded name that is empty or ends in a
    // separator.
    if (name.isEmpty())
        return false;

    // Requiring the separator lets "Inter.ttf" match "fonts/Inter.ttf" but not "MyInter.ttf". The
    // comparison is case-sensitive.
    return recordedName == name || recordedName.endsWith ("/" + name) || recordedName.endsWith ("\\" + name);
}

juce::Typeface::Ptr findTypefaceIn (const std::vector<EmbeddedFile>& files, const char* firstName,
                                    const char* secondName)
{
    // Names form the outer loop so that preference beats resource order: the second name is tried
    // only after no file has satisfied the first. A matching entry without data is passed over and
    // the search goes on.
    for (const char* candidate : { firstName, secondName })
    {
        if (candidate == nullptr)
            continue;

        for (const auto& file : files)
            if (recordedNameMatches (file.recordedName, candidate) && file.data != nullptr && file.size > 0)
                return juce::Typeface::createSystemTypefaceFor (file.data, static_cast<size_t> (file.size));
    }
    return nullptr;
}

juce::Typeface::Ptr findEmbeddedTypeface (const char* firstName, const char* secondName)
{
    return findTypefaceIn (embeddedFontFiles(), firstName, secondName);
}

juce::Font makeFont (float height)
{
    juce::SharedResourcePointer<TypefaceCache> cache;
    return fontWithHeight (cache->displayFace, height);
}

juce::Font makeTextFont (float height)
{
    juce::SharedResourcePointer<TypefaceCache> cache;
    return fontWithPointHeight (cache->textFace, height);
}

juce::Font makeMediumFont (float height)
{
    juce::SharedResourcePointer<TypefaceCache> cache;
    auto& shared = *cache;
    // The flag lives in the cache, so a search that finds nothing also counts as done: neither the
    // search nor its log line is repeated for that cache, even with several threads calling.
    std::call_once (shared.mediumOnce,
                    [&shared]
                    {
                        shared.mediumFace = findEmbeddedTypeface ("CoFoSans-Medium.ttf", nullptr);
                        if (shared.mediumFace != nullptr)
                            core::Diagnostics::instance().log ("fonts loaded: %s for medium-weight text",
                                                               faceName (shared.mediumFace).c_str());
                        else
                            core::Diagnostics::instance().log (
                                "fonts: no medium-weight font is built in, medium-weight text uses %s",
                                faceName (shared.textFace).c_str());
                    });

    return fontWithPointHeight (shared.mediumFace != nullptr ? shared.mediumFace : shared.textFace, height);
}

juce::Font makeFontForWeight (int weight, float height)
{
    // The lighter branch never asks for the medium face, so that face is not searched for until a
    // weight of 500 or more is used.
    return weight < 500 ? makeTextFont (height) : makeMediumFont (height);
}
} // namespace tamo::gui
