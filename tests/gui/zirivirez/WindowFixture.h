#pragma once

#include "gui/zirivirez/Layout.h"
#include "gui/zirivirez/Resources.h"
#include "support/SkinFiles.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tamo::test
{
/** The embedded layout, and small layouts of a test's own with one window at 1:1 scale. */
struct WindowLayouts
{
    static gui::zirivirez::Layout embedded() { return gui::zirivirez::loadData (test::productSkinFiles()).layout; }

    /** A layout whose only window has the given JSON body (id and box added); design = base. */
    static gui::zirivirez::Layout withWindow (const juce::String& id, const juce::String& windowBody)
    {
        const auto json = R"({ "design": [560, 480], "base": [560, 480],
            "colors": { "ink": "#3A4650", "fill": "#B2E0CF", "curve": "#3A4650", "gold": "#CDA676",
                        "meter": "#00FF00", "meter_mid": "#0000FF", "meter_hot": "#FF0000", "clip": "#FF00FF",
                        "ink_light": "#607078" },
            "windows": [ { "id": ")"
                          + id + R"(", "box": [0, 56, 200, 256])"
                          + (windowBody.isEmpty() ? juce::String() : ", " + windowBody) + " } ] }";
        juce::String error;
        auto layout = gui::zirivirez::parseLayout (json, &error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return layout;
    }
};

inline juce::Image paintView (juce::Component& view)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, view.getWidth()), juce::jmax (1, view.getHeight()), true);
    juce::Graphics g (image);
    view.paintEntireComponent (g, true);
    return image;
}
} // namespace tamo::test
