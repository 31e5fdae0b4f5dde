/*
 * Process never reads the times or the rate, so changing them takes effect only after
 * updateCoefficients.
 */
#include "dsp/Ballistics.h"

#include <cmath>

namespace tamo::dsp
{
float Ballistics::coefficientFor (float ms, double rate) noexcept
{
    if (ms <= 0.0f || rate <= 0.0)
        return 0.0f;
    // 10 ms at 48 kHz gives exp (-1/480), about 0.9979.
    return (float) std::exp (-1.0 / ((double) ms * 0.001 * rate));
}

void Ballistics::updateCoefficients()
{
    attackCoeff = coefficientFor (attackMs, sampleRate);
    releaseCoeff = coefficientFor (releaseMs, sampleRate);
    attackRest = 1.0f - attackCoeff;
    releaseRest = 1.0f - releaseCoeff;
}
} // namespace tamo::dsp
