/*
 * Binds the lookup functions and name lists of the embedded skin data into one table, built on the
 * first call and returned by reference, so callers share one object that lives until the program
 * ends.
 */
#include "plugins/Hushwell/resources/SkinResources.h"

#include <HushwellSkinResources.h>

namespace tamo::plugins::hushwell
{
const gui::zirivirez::ResourceTable& skinResources()
{
    static const gui::zirivirez::ResourceTable table{ HushwellSkinResources::getNamedResource,
                                                      HushwellSkinResources::getNamedResourceOriginalFilename,
                                                      HushwellSkinResources::namedResourceList,
                                                      HushwellSkinResources::originalFilenames,
                                                      HushwellSkinResources::namedResourceListSize };
    return table;
}
} // namespace tamo::plugins::hushwell
