// The de-esser's passes for any x86-64 (SSE2), and plain code elsewhere.
#define TAMO_DSP_KERNEL_ISA sse2
#include "dsp/DeEsserKernelPasses.h"

namespace tamo::dsp
{
const DeEsserKernel sse2Kernel = sse2::kernel;
} // namespace tamo::dsp
