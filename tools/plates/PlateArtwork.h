#pragma once

#include "gui/zirivirez/Layout.h"

#include <vector>

namespace tamo::tools::plates
{
/** Renders the photographed front panel from the layout: every element sits where the layout
    puts it. Rendering is deterministic, so two renders differ only where the lit state does. */
class PlateArtwork
{
public:
    struct Faces
    {
        juce::Typeface::Ptr regular, medium;
    };

    PlateArtwork (const gui::zirivirez::Layout& layout, Faces faces, int width, int height);

    /** The whole panel with every indicator off (and the power switch off) or every one lit. */
    juce::Image render (bool lit) const;

    /** The state boxes in picture pixels, in layout order. */
    std::vector<juce::Rectangle<int>> stateBoxPixels() const;

    /** plate1: plate0 everywhere except inside the state boxes, which come from the lit render. */
    static juce::Image combine (const juce::Image& off, const juce::Image& lit,
                                const std::vector<juce::Rectangle<int>>& boxes);

private:
    void paintPanel (juce::Graphics& g, juce::Image& canvas) const;
    void paintHeader (juce::Graphics& g, juce::Image& canvas, bool lit) const;
    void paintWindows (juce::Graphics& g, juce::Image& canvas) const;
    void paintKnobs (juce::Graphics& g, juce::Image& canvas) const;
    void paintFooter (juce::Graphics& g, juce::Image& canvas, bool lit) const;
    void paintScrew (juce::Graphics& g, juce::Image& canvas, juce::Point<float> centre, float angle) const;
    void roundButton (juce::Graphics& g, juce::Image& canvas, juce::Point<float> centre, float radius, bool lit) const;
    void addTexture (juce::Image& canvas) const;

    // Soft lighting: shadows and bevels are blurred masks at picture resolution.
    void dropShadow (juce::Image& canvas, const juce::Path& shape, juce::Point<float> offset, float blur,
                     juce::Colour colour) const;
    void innerShadow (juce::Image& canvas, const juce::Path& shape, juce::Point<float> offset, float blur,
                      juce::Colour colour) const;
    void raisedBevel (juce::Image& canvas, const juce::Path& shape, float strength) const;
    void recessBevel (juce::Image& canvas, const juce::Path& shape, float depth) const;

    juce::Font font (bool medium, float emHeight) const;
    void engrave (juce::Graphics& g, const juce::String& text, const juce::Font& f, float x, float baseline,
                  juce::Justification justification, juce::Colour colour) const;

    gui::zirivirez::Layout layout;
    Faces faces;
    int width, height;
    float scale; // picture pixels per design unit
};
} // namespace tamo::tools::plates
