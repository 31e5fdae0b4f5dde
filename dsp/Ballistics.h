#pragma once

#include "dsp/Float4.h"

namespace tamo::dsp
{
/** One-pole attack/release follower. As a level follower it attacks while the input rises;
    as a gain-reduction smoother (attackWhenFalling) it attacks while the gain falls. */
class Ballistics
{
public:
    void updateCoefficients();

    /** One step: state = input + (state - input) x coefficient, the attack coefficient while
        attacking. Both candidates are computed as state x c + input x (1 - c); of the two, the wanted
        one is always the larger (or always the smaller), depending on the direction and on which
        coefficient is the faster one. So there is no data-dependent branch (a detector's input jumps
        above and below its state at random, which defeats branch prediction), and the chain from one
        state to the next is a multiply-add and a maximum. */
    TAMO_DSP_INLINE float process (float input) noexcept
    {
        const float withAttack = mulAdd (state, attackCoeff, input * attackRest);
        const float withRelease = mulAdd (state, releaseCoeff, input * releaseRest);
        const bool wantLarger = (attackWhenFalling == 0) == (attackCoeff <= releaseCoeff);
        const float larger = withAttack > withRelease ? withAttack : withRelease;
        const float smaller = withAttack < withRelease ? withAttack : withRelease;
        state = wantLarger ? larger : smaller;
        return state;
    }

    double sampleRate = 44100.0;
    float attackMs = 0.0f;
    float releaseMs = 0.0f;
    float attackCoeff = 0.0f;
    float releaseCoeff = 0.0f;
    /** 1 - attackCoeff and 1 - releaseCoeff, set with them. */
    float attackRest = 1.0f;
    float releaseRest = 1.0f;
    float state = 0.0f;
    int attackWhenFalling = 0;
    int rmsMode = 0;

    /** exp (-1 / (ms * 0.001 * sampleRate)); 0 (instant) for a non-positive time or rate. */
    static float coefficientFor (float ms, double sampleRate) noexcept;
};
} // namespace tamo::dsp
