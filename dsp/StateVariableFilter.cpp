/*
 * Turns type, cutoff, Q and gain into the coefficients that processSample runs on. setParameters
 * only stores its values; they take effect at the next updateCoefficients, which prepare also
 * calls. The response's weights m0 to m2 and the integrator terms a1 to a3 are folded into step at
 * the end.
 */
#include "dsp/StateVariableFilter.h"

#include <cmath>

namespace tamo::dsp
{
void StateVariableFilter::prepare (double newSampleRate)
{
    // The rate has to be stored first, as updateCoefficients divides by it.
    sampleRate = newSampleRate;
    reset();
    updateCoefficients();
}

void StateVariableFilter::setParameters (int newType, float newCutoffHz, float newQ, float newGainDb)
{
    type = newType;
    cutoffHz = newCutoffHz;
    q = newQ;
    gainDb = newGainDb;
}

void StateVariableFilter::updateCoefficients()
{
    // A is the square root of the linear gain: 12 dB gives about 1.995, and A * A about 3.98.
    const float A = std::pow (10.0f, gainDb / 40.0f);
    float g = (float) std::tan (3.14159265358979323846 * (double) cutoffHz / sampleRate);
    k = 1.0f / q;

    switch (type)
    {
        case highPass:
            m0 = 1.0f;
            m1 = -k;
            m2 = -1.0f;
            break;
        case bandPass:
            m0 = 0.0f;
            m1 = 1.0f;
            m2 = 0.0f;
            break;
        case notch:
            m0 = 1.0f;
            m1 = -k;
            m2 = 0.0f;
            break;
        case allPass:
            m0 = 1.0f;
            m1 = -2.0f * k;
            m2 = 0.0f;
            break;
        case bell:
            // This replaces the common k before a1 is computed. At the cutoff the band output is x
            // / k, so the sum is 1 + (A * A - 1), the full gain.
            k = 1.0f / (q * A);
            m0 = 1.0f;
            m1 = k * (A * A - 1.0f);
            m2 = 0.0f;
            break;
        case lowShelf:
            g = g / std::sqrt (A);
            m0 = 1.0f;
            m1 = k * (A - 1.0f);
            m2 = A * A - 1.0f;
            break;
        case highShelf:
            g = g * std::sqrt (A);
            // Low frequencies get m0 + m2 = 1 and high ones m0 = A * A.
            m0 = A * A;
            m1 = k * A * (1.0f - A);
            m2 = 1.0f - A * A;
            break;
        case lowPass:
        default:
            m0 = 0.0f;
            m1 = 0.0f;
            m2 = 1.0f;
            break;
    }

    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    // band = a1 ic1 + a2 (x - ic2) and low = ic2 + a2 ic1 + a3 (x - ic2), in the states before the step.
    const double b1 = a1, b2 = a2, b3 = a3, n0 = m0, n1 = m1, n2 = m2;
    step = { 2.0f * a1 - 1.0f,
             2.0f * a2,
             2.0f * a3,
             (float) (n0 + n1 * b2 + n2 * b3),
             (float) (n1 * b1 + n2 * b2),
             (float) (-n1 * b2 + n2 * (1.0 - b3)) };
}

void StateVariableFilter::reset() { state = {}; }
} // namespace tamo::dsp
