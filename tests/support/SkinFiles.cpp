/*
 * Ties the embedded skin files' lookup functions and name lists into one table, built on the first
 * call and handed out by reference, so every caller shares the same one.
 */
#include "support/SkinFiles.h"

#include <HushwellTestSkinFiles.h>

namespace tamo::test
{
const gui::zirivirez::ResourceTable& productSkinFiles()
{
    static const gui::zirivirez::ResourceTable table{ HushwellTestSkinFiles::getNamedResource,
                                                      HushwellTestSkinFiles::getNamedResourceOriginalFilename,
                                                      HushwellTestSkinFiles::namedResourceList,
                                                      HushwellTestSkinFiles::originalFilenames,
                                                      HushwellTestSkinFiles::namedResourceListSize };
    return table;
}
} // namespace tamo::test
