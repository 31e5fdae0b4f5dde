#pragma once

#include <cmath>

namespace tamo::dsp
{
/** One-pole attack/release follower. As a level follower it attacks while the input rises;
    as a gain-reduction smoother (attackWhenFalling) it attacks while the gain falls. */
class Ballistics
{
public:
    void updateCoefficients();

    float process (float input) noexcept
    {
        const bool attacking = attackWhenFalling != 0 ? state > input : input > state;
        const float coefficient = attacking ? attackCoeff : releaseCoeff;
        state = input + (state - input) * coefficient;
        return state;
    }

    /** The same step as process() without a data-dependent branch (the input of a detector
        jumps above and below its state at random, which defeats branch prediction). The state
        moves by (state - input) x coefficient, and of the two candidate products the wanted one
        is always the larger (or always the smaller), depending on the direction and on which
        coefficient is the faster one. */
    float processWithoutBranch (float input) noexcept
    {
        const float difference = state - input;
        const float withAttack = difference * attackCoeff;
        const float withRelease = difference * releaseCoeff;
        const bool wantLarger = (attackWhenFalling == 0) == (attackCoeff <= releaseCoeff);
        const float larger = withAttack > withRelease ? withAttack : withRelease;
        const float smaller = withAttack < withRelease ? withAttack : withRelease;
        state = input + (wantLarger ? larger : smaller);
        return state;
    }

    double sampleRate = 44100.0;
    float attackMs = 0.0f;
    float releaseMs = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    float state = 0.0f;
    int attackWhenFalling = 0;
    int rmsMode = 0;

    /** exp (-1 / (ms * 0.001 * sampleRate)); 0 (instant) for a non-positive time or rate. */
    static float coefficientFor (float ms, double sampleRate) noexcept;
};
} // namespace tamo::dsp
