// The CLAP entry point and factory: one plug-in, Hushwell, whose identity comes from the build
// (CMakeLists.txt: the project's version and description, the maker's name and web address).
#include "plugins/Hushwell/clap/ClapInstance.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>
#include <clap/version.h>

#include <cstring>

namespace tamo::plugins::hushwell::clap
{
namespace
{
const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DEESSER, CLAP_PLUGIN_FEATURE_STEREO,
                           CLAP_PLUGIN_FEATURE_MONO, nullptr };

const clap_plugin_descriptor_t descriptor{ CLAP_VERSION_INIT,
                                           HUSHWELL_CLAP_ID, // hosts keep it in their sessions: never changes
                                           "Hushwell",        HUSHWELL_COMPANY, HUSHWELL_WEBSITE,     "",
                                           HUSHWELL_WEBSITE,  HUSHWELL_VERSION, HUSHWELL_DESCRIPTION, features };

uint32_t pluginCount (const clap_plugin_factory_t*) { return 1; }

const clap_plugin_descriptor_t* pluginDescriptor (const clap_plugin_factory_t*, uint32_t index)
{
    return index == 0 ? &descriptor : nullptr;
}

const clap_plugin_t* createPlugin (const clap_plugin_factory_t*, const clap_host_t* host, const char* id)
{
    if (host == nullptr || id == nullptr || std::strcmp (id, descriptor.id) != 0
        || ! clap_version_is_compatible (host->clap_version))
        return nullptr;
    try
    {
        return (new Instance (host, &descriptor))->clapPlugin();
    }
    catch (...)
    {
        return nullptr;
    }
}

const clap_plugin_factory_t factory{ pluginCount, pluginDescriptor, createPlugin };

bool entryInit (const char*) { return true; }
void entryDeinit() {}

const void* entryFactory (const char* id)
{
    return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
}
} // namespace
} // namespace tamo::plugins::hushwell::clap

#if JUCE_WINDOWS
// As in JUCE's own plug-in clients: JUCE registers its window classes and finds its resources under
// this module's handle, not the host program's (1 is DLL_PROCESS_ATTACH).
extern "C" int __stdcall DllMain (void* instance, unsigned long reason, void*)
{
    if (reason == 1)
        juce::Process::setCurrentModuleInstanceHandle (instance);
    return 1;
}
#endif

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry{ CLAP_VERSION_INIT,
                                                             tamo::plugins::hushwell::clap::entryInit,
                                                             tamo::plugins::hushwell::clap::entryDeinit,
                                                             tamo::plugins::hushwell::clap::entryFactory };
