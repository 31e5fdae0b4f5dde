/*
 * Keeps a per-thread stack of live captures, linked through their outer pointers. Construction
 * pushes and destruction pops, so captures must end in reverse order on the thread that made them.
 */
#include "plugins/Hushwell/CreatedProcessorCapture.h"

namespace tamo::plugins::hushwell
{
namespace
{
thread_local CreatedProcessorCapture* innermostCapture = nullptr;
}

CreatedProcessorCapture::CreatedProcessorCapture() noexcept
    : outer (innermostCapture)
{
    innermostCapture = this;
}

CreatedProcessorCapture::~CreatedProcessorCapture() { innermostCapture = outer; }

void CreatedProcessorCapture::noteCreated (juce::AudioProcessor& processor) noexcept
{
    // Only the innermost capture is told, and it keeps the first processor it hears of.
    if (innermostCapture != nullptr && innermostCapture->created == nullptr)
        innermostCapture->created = &processor;
}
} // namespace tamo::plugins::hushwell
