/*
 * Draws a RenderResult as one image of three stacked panels (gain reduction and levels over time,
 * then average spectra) and writes it as a PNG file. renderPlotLayout() places the panels;
 * drawRenderPlot() gives each a Panel, which maps values to pixels and draws frame, grid and
 * border, while seriesPath() thins the per-block series to at most one point per pixel column.
 * Within a panel the order matters, since later drawing covers earlier: the filled frame first,
 * then grid, curves and border. writeRenderPlot() encodes into a temporary file and moves it into
 * place only after everything was written.
 */
#include "RenderPlot.h"

#include "TemporaryOutput.h"

#include <cmath>

namespace tamo::tools
{
namespace
{
const juce::Colour background (0xfff7f6f2), panel (0xffffffff), grid (0xffe2e0da), frameColour (0xffb9b6ae),
    text (0xff2b2a28), mutedText (0xff6d6a64), inputColour (0xff9a968d), outputColour (0xff1f7a8c),
    reductionColour (0xffd9534f);

// Rounds span / wantedTicks up to 1, 2, 2.5, 5 or 10 times a power of ten. A span of 7 with 10
// ticks gives raw 0.7 and magnitude 0.1, hence a step of 1. The span must be positive, because its
// logarithm is taken.
float niceStep (float span, int wantedTicks)
{
    const float raw = span / (float) juce::jmax (1, wantedTicks);
    const float magnitude = std::pow (10.0f, std::floor (std::log10 (raw)));
    for (const float multiple : { 1.0f, 2.0f, 2.5f, 5.0f, 10.0f })
        if (raw <= multiple * magnitude)
            return multiple * magnitude;
    // Rounding in log10() and pow() could leave raw just above ten magnitudes; a usable step is
    // still returned then.
    return 10.0f * magnitude;
}

juce::String decibels (float value)
{
    // The sign is taken from the rounded number, so -0.4 prints as "0" without a minus.
    const int rounded = juce::roundToInt (value);
    return (rounded < 0 ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")) : juce::String())
           + juce::String (std::abs (rounded));
}

juce::Font font (float height, bool bold = false)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
}

// Upper bound for both grid loops, so that they end whatever step they are given.
constexpr int maxGridLines = 100;

/** One plotting area with its value ranges and the mapping into pixels. */
struct Panel
{
    juce::Rectangle<float> area;
    // The spans must not be zero, as the mappings divide by them; with logX, xMin and xMax must
    // also be above zero.
    float xMin, xMax, yMin, yMax;
    bool logX = false;

    float x (float value) const
    {
        // On the logarithmic axis equal ratios take equal widths: between 20 and 20000 Hz, 200 Hz
        // lies a third of the way along. Values outside the range land on the nearer edge.
        const float t = logX ? std::log (value / xMin) / std::log (xMax / xMin) : (value - xMin) / (xMax - xMin);
        return area.getX() + juce::jlimit (0.0f, 1.0f, t) * area.getWidth();
    }
    float y (float value) const
    {
        // Limited before scaling, so a level of -100 dB in a panel that ends at -72 runs along the
        // bottom edge. Pixel rows count downwards, hence the subtraction from the bottom.
        const float t = (juce::jlimit (yMin, yMax, value) - yMin) / (yMax - yMin);
        return area.getBottom() - t * area.getHeight();
    }

    void drawFrame (juce::Graphics& g, const juce::String& title, const juce::String& unit) const
    {
        g.setColour (panel);
        g.fillRect (area);
        g.setColour (text);
        g.setFont (font (15.0f, true));
        // Title and unit are drawn above the area, so a layout has to leave at least 24 pixels
        // free there.
        g.drawText (title, area.withY (area.getY() - 24.0f).withHeight (20.0f), juce::Justification::centredLeft);
        g.setColour (mutedText);
        g.setFont (font (12.0f));
        g.drawText (unit, area.withY (area.getY() - 22.0f).withHeight (20.0f), juce::Justification::centredRight);
    }

    // Lines fall on multiples of step, not on yMin itself: with yMin -7 and step 2 the first is at
    // -6. The labels reach 46 pixels to the left of the area, into the image's margin.
    void drawHorizontalGrid (juce::Graphics& g, float step) const
    {
        g.setFont (font (12.0f));
        // Counted, not accumulated: a step too small for the values could never reach the end.
        const float first = std::ceil (yMin / step) * step;
        for (int line = 0; line < maxGridLines; ++line)
        {
            const float v = first + (float) line * step;
            // Negated so that a NaN ends the loop as well. The small tolerance keeps the top line
            // when rounding puts it slightly above yMax.
            if (! (v <= yMax + 1.0e-3f))
                break;
            g.setColour (grid);
            g.drawHorizontalLine ((int) y (v), area.getX(), area.getRight());
            g.setColour (mutedText);
            g.drawText (decibels (v), juce::Rectangle<float> (area.getX() - 46.0f, y (v) - 8.0f, 40.0f, 16.0f),
                        juce::Justification::centredRight);
        }
    }

    void drawTimeAxis (juce::Graphics& g, bool labels) const
    {
        const float step = niceStep (xMax - xMin, 10);
        g.setFont (font (12.0f));
        for (int line = 0; line < maxGridLines; ++line)
        {
            // Counts from zero, not from xMin, so it suits panels whose time range starts at 0.
            const float t = (float) line * step;
            if (! (t <= xMax + 1.0e-6f))
                break;
            g.setColour (grid);
            g.drawVerticalLine ((int) x (t), area.getY(), area.getBottom());
            if (labels)
            {
                g.setColour (mutedText);
                g.drawText (juce::String (t, step < 1.0f ? 1 : 0) + " s",
                            juce::Rectangle<float> (x (t) - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f),
                            juce::Justification::centred);
            }
        }
    }

    void drawBorder (juce::Graphics& g) const
    {
        g.setColour (frameColour);
        g.drawRect (area, 1.0f);
    }
};

/** Column-wise reduction of a per-block series: the extreme value per pixel column. */
juce::Path seriesPath (const Panel& p, const std::vector<float>& values, double secondsPerValue, bool takeMinimum)
{
    // Taking the extreme and not the mean keeps a very short peak or dip visible in a long file.
    // An empty series gives an empty path.
    juce::Path path;
    const int columns = juce::jmax (1, (int) p.area.getWidth());
    const double duration = secondsPerValue * (double) values.size();
    size_t index = 0;
    for (int column = 0; column < columns && index < values.size(); ++column)
    {
        // With 1000 values of 0.01 s on 500 columns, each column ends 0.02 s after the one before
        // and covers about two values.
        const double columnEnd = duration * (column + 1) / columns;
        // Starts from the next unread value. If there are fewer values than columns, the inner
        // loop may take none, and the column then shows that upcoming value without using it up,
        // which leaves no gap in the curve.
        float extreme = values[index];
        while (index < values.size() && (double) index * secondsPerValue < columnEnd)
        {
            extreme = takeMinimum ? juce::jmin (extreme, values[index]) : juce::jmax (extreme, values[index]);
            ++index;
        }
        // The half pixel puts the point in the middle of its column; the filled area under the
        // gain curve starts at the same offset.
        const float px = p.area.getX() + (float) column + 0.5f, py = p.y (extreme);
        if (column == 0)
            path.startNewSubPath (px, py);
        else
            path.lineTo (px, py);
    }
    return path;
}

void drawLegend (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& first, juce::Colour firstColour,
                 const juce::String& second, juce::Colour secondColour)
{
    g.setFont (font (12.0f));
    // The legend takes the rightmost 220 pixels of the first 16 rows, split into two entries of
    // 110 each.
    auto row = area.removeFromTop (16.0f).removeFromRight (220.0f);
    for (const auto& [label, colour] : { std::pair (first, firstColour), std::pair (second, secondColour) })
    {
        auto item = row.removeFromLeft (110.0f);
        g.setColour (colour);
        // removeFromLeft() also shrinks item, so the label that follows starts to the right of the
        // colour swatch.
        g.fillRect (item.removeFromLeft (18.0f).withSizeKeepingCentre (18.0f, 3.0f));
        g.setColour (text);
        g.drawText (label, item.withTrimmedLeft (6.0f), juce::Justification::centredLeft);
    }
}
} // namespace

// The upper two heights are shares of the image and the spectra get the rest. At a height of 1000,
// the reduction panel spans 86 to 286, the levels 338 to 598 and the spectra 660 to 960.
RenderPlotLayout renderPlotLayout (int width, int height)
{
    const float left = 64.0f, right = (float) width - 24.0f, h = (float) height;
    RenderPlotLayout layout;
    layout.reduction = { left, 86.0f, right - left, h * 0.20f };
    // Below each panel: its time or frequency labels, then the next panel's title.
    layout.levels = { left, layout.reduction.getBottom() + 52.0f, right - left, h * 0.26f };
    layout.spectra = { left, layout.levels.getBottom() + 62.0f, right - left, 0.0f };
    // Moves the lower edge only, which turns the zero height above into the remaining space.
    layout.spectra.setBottom (h - 40.0f);
    return layout;
}

juce::Image drawRenderPlot (const RenderResult& r, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    const float left = 64.0f, right = (float) width - 24.0f;
    g.setColour (text);
    g.setFont (font (18.0f, true));
    g.drawText ("Hushwell  " + r.inputFile.getFileName() + juce::String (juce::CharPointer_UTF8 ("  \xe2\x86\x92  "))
                    + r.outputFile.getFileName(),
                juce::Rectangle<float> (left, 10.0f, right - left, 24.0f), juce::Justification::centredLeft);
    g.setColour (mutedText);
    g.setFont (font (13.0f));
    // Shows the split frequency in use; the requested one is added only when it had to be clamped.
    g.drawText (
        (r.presetName.isNotEmpty() ? "preset \"" + r.presetName + "\"   " : juce::String()) + "split "
            + juce::String (r.splitHzUsed / 1000.0f, 2) + " kHz"
            + (r.splitWasClamped() ? " (" + juce::String (r.splitHz / 1000.0f, 2) + " kHz asked)" : juce::String())
            + "   threshold " + decibels (r.thresholdDb) + " dB   range " + juce::String (r.rangeDb, 1) + " dB"
            + (r.listen ? "   listen" : "") + (r.bypass ? "   bypassed" : "") + "     " + juce::String (r.sampleRate, 0)
            + " Hz, " + (r.channels == 1 ? "mono" : "stereo") + ", " + juce::String (r.durationSeconds(), 2) + " s",
        juce::Rectangle<float> (left, 34.0f, right - left, 18.0f), juce::Justification::centredLeft);

    // A result without a sample rate gives 0 here instead of a division by zero.
    const double secondsPerBlock = r.sampleRate > 0.0 ? r.blockSize / r.sampleRate : 0.0;
    // An empty file still gets a readable (one second) time axis.
    const float duration = r.samples > 0 ? (float) juce::jmax (1.0e-3, r.durationSeconds()) : 1.0f;
    const auto layout = renderPlotLayout (width, height);

    // Gain reduction over time.
    const float deepest = juce::jmin (-6.0f, -r.rangeDb, r.maxGainReductionDb - 1.0f);
    // The lower end is the next multiple of 3 dB at or below the deepest value: a range of 10 dB
    // and a maximum reduction of -8.2 dB give -10, rounded down to -12. It is never above -6, so
    // the panel keeps some height even when nothing was reduced.
    Panel reduction{ layout.reduction, 0.0f, duration, std::floor (deepest / 3.0f) * 3.0f, 0.0f };
    reduction.drawFrame (g, "gain reduction (dB)",
                         r.bypass ? juce::String ("none: bypass on")
                         : r.samples == 0
                             ? juce::String ("no samples")
                             : "max " + decibels (r.maxGainReductionDb) + " dB, mean "
                                   + juce::String (r.meanGainReductionDb, 1)
                                         .replace ("-", juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")))
                                   + " dB");
    reduction.drawHorizontalGrid (g, niceStep (-reduction.yMin, 4));
    reduction.drawTimeAxis (g, true);
    if (! r.blockGainDb.empty() && ! r.bypass)
    {
        // Gains are zero or negative here, so the minimum of each column is its strongest
        // reduction.
        auto curve = seriesPath (reduction, r.blockGainDb, secondsPerBlock, true);
        // The copy is closed along the 0 dB line to shade the reduction, while curve stays open so
        // that its stroke does not outline the shaded area.
        auto area = curve;
        area.lineTo (curve.getCurrentPosition().x, reduction.y (0.0f));
        area.lineTo (reduction.area.getX() + 0.5f, reduction.y (0.0f));
        area.closeSubPath();
        g.setColour (reductionColour.withAlpha (0.25f));
        g.fillPath (area);
        g.setColour (reductionColour);
        g.strokePath (curve, juce::PathStrokeType (1.5f));
    }
    reduction.drawBorder (g);

    // Input and output level over time.
    Panel levels{ layout.levels, 0.0f, duration, -72.0f, 0.0f };
    levels.drawFrame (g, "level (RMS per block, dBFS)", {});
    levels.drawHorizontalGrid (g, 12.0f);
    levels.drawTimeAxis (g, true);
    g.setColour (inputColour);
    // Takes the loudest block of each column. The output is stroked afterwards and hides the input
    // wherever the two agree.
    g.strokePath (seriesPath (levels, r.blockInputDb, secondsPerBlock, false), juce::PathStrokeType (1.2f));
    g.setColour (outputColour);
    g.strokePath (seriesPath (levels, r.blockOutputDb, secondsPerBlock, false), juce::PathStrokeType (1.2f));
    levels.drawBorder (g);
    drawLegend (g, levels.area.withY (levels.area.getY() - 22.0f), "input", inputColour, "output", outputColour);

    // Average spectra.
    const float topHz = (float) juce::jmin (20000.0, r.sampleRate * 0.5);
    // The axis ends at 20 kHz or half the sample rate, whichever is lower. The vertical range
    // given here stays only if no usable input level is found below.
    Panel spectra{ layout.spectra, 20.0f, topHz, -110.0f, -10.0f, true };
    // Doubles as the mark for "nothing to draw": if no finite input bin lies above it, both curves
    // are left out.
    float loudest = -200.0f;
    for (const float v : r.inputSpectrumDb)
        if (std::isfinite (v))
            loudest = juce::jmax (loudest, v);
    if (loudest > -200.0f)
    {
        // Leaves at least 3 dB of headroom and rounds up to a multiple of 10: a loudest bin of
        // -14.2 dB gives -10 at the top and -110 at the bottom. Only the input sets this scale;
        // output values outside it are drawn at the edge.
        spectra.yMax = std::ceil ((loudest + 3.0f) / 10.0f) * 10.0f;
        spectra.yMin = spectra.yMax - 100.0f;
    }
    spectra.drawFrame (g, "average spectrum (dB, full-scale sine = 0)", {});
    spectra.drawHorizontalGrid (g, 20.0f);
    g.setFont (font (12.0f));
    for (const float hz : { 20.0f, 50.0f, 100.0f, 200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f, 10000.0f, 20000.0f })
    {
        // The frequencies ascend, so the first one beyond the axis ends the loop.
        if (hz > topHz)
            break;
        g.setColour (grid);
        g.drawVerticalLine ((int) spectra.x (hz), spectra.area.getY(), spectra.area.getBottom());
        g.setColour (mutedText);
        g.drawText (hz >= 1000.0f ? juce::String (hz / 1000.0f, 0) + " kHz" : juce::String (hz, 0) + " Hz",
                    juce::Rectangle<float> (spectra.x (hz) - 30.0f, spectra.area.getBottom() + 4.0f, 60.0f, 16.0f),
                    juce::Justification::centred);
    }

    const auto spectrumPath = [&] (const std::vector<float>& db)
    {
        juce::Path path;
        bool started = false;
        const double binHz = r.sampleRate / juce::jmax (1, r.spectrumFrameSize);
        // Starts at bin 1 because bin 0 is 0 Hz, which has no place on a logarithmic axis.
        for (size_t bin = 1; bin < db.size(); ++bin)
        {
            const float hz = (float) (bin * binHz);
            // Panel::x() would move bins outside the axis onto its edges, where they would pile up
            // as a vertical stroke.
            if (hz < 20.0f || hz > topHz)
                continue;
            const juce::Point<float> point (spectra.x (hz), spectra.y (db[bin]));
            // A flag is needed because the first bins may be skipped: at 48000 Hz with 4096
            // samples per frame, bin 1 lies at 11.7 Hz and the path starts with bin 2.
            if (! started)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
            started = true;
        }
        return path;
    };
    if (loudest > -200.0f)
    {
        g.setColour (inputColour);
        g.strokePath (spectrumPath (r.inputSpectrumDb), juce::PathStrokeType (1.2f));
        g.setColour (outputColour);
        g.strokePath (spectrumPath (r.outputSpectrumDb), juce::PathStrokeType (1.4f));
    }

    const float splitX = spectra.x (r.splitHzUsed);
    juce::Path splitLine;
    splitLine.startNewSubPath (splitX, spectra.area.getY());
    splitLine.lineTo (splitX, spectra.area.getBottom());
    juce::Path dashed;
    const float dashes[] = { 5.0f, 4.0f };
    // The result is the outline of the dashes, 5 pixels drawn and 4 left out, which is why it is
    // filled below and not stroked.
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, splitLine, dashes, 2);
    g.setColour (reductionColour);
    g.fillPath (dashed);
    g.setFont (font (12.0f));
    // The label sits right of the line, or left of it near the panel's right edge.
    const bool labelLeft = splitX + 64.0f > spectra.area.getRight();
    g.drawText (
        "split",
        juce::Rectangle<float> (labelLeft ? splitX - 64.0f : splitX + 4.0f, spectra.area.getY() + 4.0f, 60.0f, 16.0f),
        labelLeft ? juce::Justification::centredRight : juce::Justification::centredLeft);
    spectra.drawBorder (g);
    drawLegend (g, spectra.area.withY (spectra.area.getY() - 22.0f), "before", inputColour, "after", outputColour);

    return image;
}

juce::String writeRenderPlot (const RenderResult& result, const juce::File& pngFile)
{
    const auto image = drawRenderPlot (result);
    TemporaryOutput temporary (pngFile);
    {
        // The inner block closes the stream before the move, as some platforms do not rename a
        // file that is still open.
        juce::FileOutputStream stream (temporary.getFile());
        juce::PNGImageFormat png;
        if (stream.failedToOpen() || ! png.writeImageToStream (image, stream))
            return "cannot write the plot " + pngFile.getFullPathName();
        // Encoding can succeed while the last bytes are still buffered. Flushing first lets the
        // status show a late failure, such as a full disk, before the file is moved.
        stream.flush();
        if (stream.getStatus().failed())
            return "cannot write the plot " + pngFile.getFullPathName();
    }
    if (! temporary.moveIntoPlace())
        return "cannot write the plot " + pngFile.getFullPathName();
    return {};
}
} // namespace tamo::tools
