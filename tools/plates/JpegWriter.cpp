/*
 * Encodes an image as a JPEG through libjpeg, one row of RGB bytes at a time, with chroma kept at
 * full resolution. An invalid image or a file that cannot be opened sets the error text and
 * returns false before a compressor is created. Settings must come between the defaults and the
 * start of compression, and the rows follow from top to bottom.
 */
#include "JpegWriter.h"

#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace tamo::tools::plates
{
bool writeBaselineJpeg444 (const juce::Image& image, const juce::File& file, int quality, juce::String& error)
{
    if (! image.isValid())
    {
        error = "no image";
        return false;
    }

    std::FILE* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error (&errors);
    jpeg_create_compress (&info);
    jpeg_stdio_dest (&info, out);

    info.image_width = (JDIMENSION) image.getWidth();
    info.image_height = (JDIMENSION) image.getHeight();
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs the colour space and component count set above. It also resets the other parameters,
    // so quality, coding and sampling overrides have to come after it.
    jpeg_set_defaults (&info);
    jpeg_set_quality (&info, quality, TRUE);
    info.optimize_coding = TRUE;

    // Full-resolution chroma: every 8 x 8 block of the picture is coded on its own, so blocks
    // that are equal in two pictures decode to equal pixels.
    for (int c = 0; c < info.num_components; ++c)
    {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }

    jpeg_start_compress (&info, TRUE);

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    std::vector<JSAMPLE> row ((size_t) image.getWidth() * 3);
    while (info.next_scanline < info.image_height)
    {
        // The library advances next_scanline with each row it accepts, so the loop needs no
        // counter of its own.
        const auto y = (int) info.next_scanline;
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = pixels.getPixelColour (x, y);
            row[(size_t) x * 3 + 0] = colour.getRed();
            row[(size_t) x * 3 + 1] = colour.getGreen();
            row[(size_t) x * 3 + 2] = colour.getBlue();
        }
        JSAMPROW rows[] = { row.data() };
        jpeg_write_scanlines (&info, rows, 1);
    }

    jpeg_finish_compress (&info);
    jpeg_destroy_compress (&info);
    std::fclose (out);
    return true;
}
} // namespace tamo::tools::plates
