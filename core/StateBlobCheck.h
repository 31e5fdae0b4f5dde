#pragma once

#include <cstddef>

namespace tamo::core
{
/** A bounded structural scan of a value tree in the framework's binary stream form.

    The framework's reader trusts the counts it reads: a damaged property count makes it loop over
    an exhausted stream for a long time, and a damaged child count reserves memory up front. This
    scan walks the same structure without allocating and accepts a blob only when every string is
    terminated, every count is plausible for the bytes that remain, every value lies inside the
    blob and the nesting stays within `maxDepth`. Trailing bytes after the root are allowed, as the
    framework's reader ignores them.
*/
struct StateBlobCheck
{
    static constexpr int defaultMaxDepth = 32;

    static bool isSound (const void* data, std::size_t size, int maxDepth = defaultMaxDepth) noexcept;
};
} // namespace tamo::core
