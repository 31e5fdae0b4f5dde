#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <vector>

namespace tamo::plugins::hushwell::lv2
{
/** The data of the feature with this URI, or null when the host does not offer it. */
const void* findFeature (const LV2_Feature* const* features, const char* uri);

/** A copy of the host's features with one feature's data replaced (kept as given when absent). */
class ReplacedFeature
{
public:
    ReplacedFeature (const LV2_Feature* const* hostFeatures, const char* uri, void* data);

    ReplacedFeature (const ReplacedFeature&) = delete;
    ReplacedFeature& operator= (const ReplacedFeature&) = delete;

    const LV2_Feature* const* get() const { return pointers.data(); }

private:
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> pointers;
};

/** The host's features and options, with the maximum block length re-given as a 4-byte atom:Int.

    JUCE's wrapper refuses to start unless bufsz:maxBlockLength is an atom:Int of exactly 4 bytes
    (or a Long, Float or Double of their own size). Audacity 3.2 passes its block lengths as 8-byte
    size_t values typed atom:Int, so the wrapper found no block length there and instantiation
    failed before any of the plug-in was built. The number is read here in whatever width the host
    gave it and passed on in the form the wrapper reads. */
class HostOffer
{
public:
    HostOffer (const LV2_Feature* const* hostFeatures, const LV2_URID_Map& map, const LV2_Options_Option* hostOptions);

    HostOffer (const HostOffer&) = delete;
    HostOffer& operator= (const HostOffer&) = delete;

    const LV2_Feature* const* get() const { return features.get(); }

private:
    std::int32_t maxBlockLength = 0; // what the options point at
    std::vector<LV2_Options_Option> options;
    const ReplacedFeature features;
};
} // namespace tamo::plugins::hushwell::lv2
