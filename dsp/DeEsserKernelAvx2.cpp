// The de-esser's passes compiled for AVX2 with FMA (dsp/CMakeLists.txt sets the flags for this
// file alone); DeEsserPath runs them only on a processor that has both.
#if defined(__AVX2__) && defined(__FMA__)
#    define TAMO_DSP_KERNEL_ISA avx2
#    include "dsp/DeEsserKernelPasses.h"

namespace tamo::dsp
{
const DeEsserKernel* const avx2Kernel = &avx2::kernel;
} // namespace tamo::dsp
#else
#    include "dsp/DeEsserKernel.h"

namespace tamo::dsp
{
const DeEsserKernel* const avx2Kernel = nullptr;
} // namespace tamo::dsp
#endif
