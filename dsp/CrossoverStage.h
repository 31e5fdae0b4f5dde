#pragma once

#include "dsp/Float4.h"
#include "dsp/StateVariableFilter.h"

namespace tamo::dsp
{
/** One second-order section of a two-channel crossover, with the low-pass and the high-pass filter
    of that section stepped together as four lanes (low L, low R, high L, high R): the filters'
    own step (stateVariableStep) on Float4.

    It works on a copy of the two filters' coefficients and states (the signal path keeps them in
    registers for a block) and gives the states back with storeInto. */
class CrossoverStage
{
public:
    CrossoverStage (const StateVariableFilter& lowPass, const StateVariableFilter& highPass) noexcept
        : step{ Float4::pairs (lowPass.step.p1, highPass.step.p1), Float4::pairs (lowPass.step.q, highPass.step.q),
                Float4::pairs (lowPass.step.r, highPass.step.r),   Float4::pairs (lowPass.step.e0, highPass.step.e0),
                Float4::pairs (lowPass.step.e1, highPass.step.e1), Float4::pairs (lowPass.step.e2, highPass.step.e2) }
        , ic1 (Float4::make (lowPass.state[0].ic1eq, lowPass.state[1].ic1eq, highPass.state[0].ic1eq,
                             highPass.state[1].ic1eq))
        , ic2 (Float4::make (lowPass.state[0].ic2eq, lowPass.state[1].ic2eq, highPass.state[0].ic2eq,
                             highPass.state[1].ic2eq))
    {
    }

    /** x holds (left, right, left, right): the same input for both filters. */
    TAMO_DSP_INLINE Float4 tick (Float4 x) noexcept { return stateVariableStep (x, ic1, ic2, step); }

    /** Both sections start again from silence (after input that spoiled their states). */
    void clear() noexcept
    {
        ic1 = Float4::broadcast (0.0f);
        ic2 = ic1;
    }

    void storeInto (StateVariableFilter& lowPass, StateVariableFilter& highPass) const noexcept
    {
        float c1[4], c2[4];
        ic1.store (c1);
        ic2.store (c2);
        lowPass.state[0] = { c1[0], c2[0] };
        lowPass.state[1] = { c1[1], c2[1] };
        highPass.state[0] = { c1[2], c2[2] };
        highPass.state[1] = { c1[3], c2[3] };
    }

    StateVariableCoefficients<Float4> step;
    Float4 ic1, ic2;
};
} // namespace tamo::dsp
