#pragma once

#include <cmath>

namespace tamo::gui::zirivirez
{
/** 1 / scale, nudged so that it multiplies back to exactly 1: a picture made in screen pixels and
    drawn at this scale is then copied pixel for pixel instead of resampled with soft edges. */
inline float exactInverseScale (float scale)
{
    const float inverse = 1.0f / scale;
    for (auto candidate : { inverse, std::nextafter (inverse, 2.0f * inverse), std::nextafter (inverse, 0.0f) })
        if (candidate * scale == 1.0f)
            return candidate;
    return inverse;
}
} // namespace tamo::gui::zirivirez
