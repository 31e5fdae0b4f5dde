#pragma once

namespace tamo::dsp
{
/** Soft-knee downward gain computer: the reduction in dB (0 or negative) for a level that lies
    overDb above the threshold, with slope = 1/ratio - 1 and a knee kneeDb wide. */
inline float softKneeReduction (float overDb, float slope, float kneeDb) noexcept
{
    if (kneeDb <= 0.0f)
        return overDb > 0.0f ? slope * overDb : 0.0f;
    if (2.0f * overDb <= -kneeDb)
        return 0.0f;
    if (2.0f * overDb >= kneeDb)
        return slope * overDb;
    const float x = overDb + 0.5f * kneeDb;
    return slope * x * x / (2.0f * kneeDb);
}
} // namespace tamo::dsp
