#pragma once

#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tamo::plugins::hushwell::lv2
{
/** The data of the feature with this URI, or null when the host does not offer it. */
const void* findFeature (const LV2_Feature* const* features, const char* uri);

/** A copy of the host's features with some features' data replaced; each one the host does not
    offer is added. */
class ReplacedFeature
{
public:
    struct Entry
    {
        const char* uri;
        void* data;
    };

    ReplacedFeature (const LV2_Feature* const* hostFeatures, std::initializer_list<Entry> replacements);

    ReplacedFeature (const ReplacedFeature&) = delete;
    ReplacedFeature& operator= (const ReplacedFeature&) = delete;

    const LV2_Feature* const* get() const { return pointers.data(); }

private:
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> pointers;
};

/** A URID map of the plug-in's own, for hosts that offer none (lv2apply, lv2bench): one for the
    whole process, so all its instances agree on the numbers. Safe from any thread. */
const LV2_URID_Map& fallbackUridMap();

/** The host's features and options, with the maximum block length re-given as a 4-byte atom:Int.

    JUCE's wrapper refuses to start unless bufsz:maxBlockLength is an atom:Int of exactly 4 bytes
    (or a Long, Float or Double of their own size). Audacity 3.2 passes its block lengths as 8-byte
    size_t values typed atom:Int, so the wrapper found no block length there and instantiation
    failed before any of the plug-in was built. The number is read here in whatever width the host
    gave it and passed on in the form the wrapper reads.

    Minimal hosts (lv2apply, lv2bench) offer no features at all, though the Turtle asks for them:
    the wrapper is then given the map it is handed here, a block length of our own and the bounded
    block length promise. A host that breaks that promise costs the wrapper one allocation when it
    grows its buffer, nothing worse. */
class HostOffer
{
public:
    /** hostOptions may be null; map is the host's or fallbackUridMap(). */
    HostOffer (const LV2_Feature* const* hostFeatures, const LV2_URID_Map& map, const LV2_Options_Option* hostOptions);

    /** The block length a host that gives none is assumed to keep to. */
    static constexpr std::int32_t defaultMaxBlockLength = 4096;

    HostOffer (const HostOffer&) = delete;
    HostOffer& operator= (const HostOffer&) = delete;

    const LV2_Feature* const* get() const { return features.get(); }

private:
    std::int32_t maxBlockLength = 0; // what the options point at
    std::vector<LV2_Options_Option> options;
    const ReplacedFeature features;
};
} // namespace tamo::plugins::hushwell::lv2
