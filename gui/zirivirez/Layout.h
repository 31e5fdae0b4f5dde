#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace tamo::gui::zirivirez
{
/** A header, footer or switch element of the face. Positions are in design space. */
struct ItemSpec
{
    juce::String id, kind, text, word, font, color;
    juce::Rectangle<float> box, hit;
    bool hasStateBox = false;
    juce::Rectangle<float> stateBox;
    juce::Point<float> center, textCenter;
    float r = 0.0f, radius = 0.0f, maxTextW = 0.0f;
    juce::var raw;
};

/** One knob of the face; the arc and pointer geometry is in design units. */
struct KnobSpec
{
    juce::String id;
    juce::Point<float> center, labelCenter, valueCenter;
    float capD = 0.0f, dishD = 0.0f;
    float arcR = 0.0f, arcW = 2.8f, trackW = 3.2f, hitR = 0.0f;
    float angleStart = -135.0f, angleEnd = 135.0f;
    bool bipolar = false;
    float haloBlur = 1.1f, haloAlpha = 0.22f;
    float pointerR0 = 0.0f, pointerR1 = 0.0f, pointerW = 2.4f;
    float outlineW = 3.6f, outlineAlpha = 0.22f;
    juce::Point<float> shadowOffset{ 0.6f, 0.8f };
    float shadowBlur = 0.6f, shadowAlpha = 0.3f;
    juce::var raw;
};

/** A measurement window; everything beyond box and plot is read from raw on demand. */
struct WindowSpec
{
    juce::String id;
    juce::Rectangle<float> box, plot;
    float radius = 0.0f;
    juce::var raw;

    /** Walks object properties along a path such as "history.points"; void when a step is missing. */
    juce::var get (const juce::String& dottedPath) const;
    juce::String getString (const juce::String& dottedPath) const;
};

struct FontSpec
{
    juce::String file, family;
    int weight = 400;
    float px = 12.0f;
};

/** The parsed skin description. */
struct Layout
{
    juce::String plugin;
    juce::Point<float> design, base;
    float seamY = 0.0f;
    ItemSpec preset, prev, next, a, b, undo, redo, help, settings;
    ItemSpec power;
    std::vector<ItemSpec> footerItems;
    std::vector<WindowSpec> windows;
    std::vector<KnobSpec> knobs;
    std::vector<ItemSpec> switches;
    std::map<juce::String, FontSpec> fonts;
    std::map<juce::String, juce::Colour> colours;
    juce::var raw;

    /** Mean of the two design-to-base factors, for lengths not tied to an axis. */
    float meanScale() const;
    juce::Point<float> toBase (juce::Point<float> p) const;
    juce::Rectangle<float> toBase (juce::Rectangle<float> r) const;

    const WindowSpec* findWindow (const juce::String& id) const;
    /** Opaque magenta for unknown names, so a missing colour shows at once. */
    juce::Colour colour (const juce::String& name) const;
    FontSpec font (const juce::String& name) const;

private:
    juce::Point<float> factors() const;
};

/** Reads a layout document. Bad values fall back to defaults; error (when given) receives the
    first problem and is left untouched when there is none. */
Layout parseLayout (const juce::String& json, juce::String* error);

/** A colour text "#RRGGBB" or "#AARRGGBB"; false when it is not one. */
bool parseColourText (const juce::String& text, juce::Colour& result);

/** The layout with the two plate pictures, as handed to the face builder. */
struct Data
{
    Layout layout;
    juce::Image plate0, plate1;
    juce::String error;
};
} // namespace tamo::gui::zirivirez
