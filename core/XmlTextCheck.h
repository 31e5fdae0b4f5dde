#pragma once

#include <cstddef>

namespace tamo::core
{
/** A bounded scan of XML text from outside (preset files) before the framework's parser sees it.

    The framework's parser follows a document type declaration to any file it names (also a
    device that never ends), expands entities declared there, and recurses once per element
    level. This scan accepts text only when it has no document type or other "<!" declaration
    (comments and CDATA sections are fine), every entity reference is one of the five predefined
    ones or a character reference to a valid code point, every tag is closed, and elements nest
    at most `maxDepth` levels deep.
*/
struct XmlTextCheck
{
    static constexpr int defaultMaxDepth = 32;

    static bool isSound (const char* text, std::size_t length, int maxDepth = defaultMaxDepth) noexcept;
};
} // namespace tamo::core
