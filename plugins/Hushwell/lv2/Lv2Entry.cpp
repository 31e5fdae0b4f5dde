// The LV2 entry point that hosts call. JUCE's LV2 wrapper is compiled with its own entry renamed
// to juce_lv2_descriptor (see CMakeLists.txt); this one hands out the wrapper's descriptor with
// one change: before the wrapper looks at them, the host's options are put into the form it reads.
//
// The wrapper refuses to start unless bufsz:maxBlockLength is an atom:Int of exactly 4 bytes (or
// a Long, Float or Double of their own size). Audacity 3.2 passes its block lengths as 8-byte
// size_t values typed atom:Int, so the wrapper found no block length there and instantiation
// failed before any of the plug-in was built. The same number is read here in whatever width the
// host gave it and passed on as a 4-byte atom:Int.
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

extern "C" const LV2_Descriptor* juce_lv2_descriptor (uint32_t index);

namespace tamo::plugins::hushwell::lv2
{
namespace
{
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

/** A whole number from an option of any of the numeric atom types, in the width it was given. */
std::optional<std::int64_t> wholeNumber (const LV2_Options_Option& option, const LV2_URID_Map& map)
{
    const auto type = option.type;
    const auto size = option.size;
    const auto* value = option.value;
    if (type == map.map (map.handle, LV2_ATOM__Int) || type == map.map (map.handle, LV2_ATOM__Long))
    {
        if (size == sizeof (std::int32_t))
        {
            std::int32_t number;
            std::memcpy (&number, value, sizeof (number));
            return number;
        }
        if (size == sizeof (std::int64_t))
        {
            std::int64_t number;
            std::memcpy (&number, value, sizeof (number));
            return number;
        }
    }
    if (type == map.map (map.handle, LV2_ATOM__Float) && size == sizeof (float))
    {
        float number;
        std::memcpy (&number, value, sizeof (number));
        return static_cast<std::int64_t> (number);
    }
    if (type == map.map (map.handle, LV2_ATOM__Double) && size == sizeof (double))
    {
        double number;
        std::memcpy (&number, value, sizeof (number));
        return static_cast<std::int64_t> (number);
    }
    return std::nullopt;
}

/** The host's features and options, with the maximum block length as a 4-byte atom:Int. */
class HostOffer
{
public:
    HostOffer (const LV2_Feature* const* hostFeatures, const LV2_URID_Map& map, const LV2_Options_Option* hostOptions)
    {
        const auto maxBlockKey = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
        for (auto* option = hostOptions; option->value != nullptr; ++option)
        {
            options.push_back (*option);
            if (option->key != maxBlockKey)
                continue;
            const auto number = wholeNumber (*option, map);
            if (number.has_value() && *number > 0 && *number <= std::numeric_limits<std::int32_t>::max())
            {
                maxBlockLength = static_cast<std::int32_t> (*number);
                auto& ours = options.back();
                ours.size = sizeof (maxBlockLength);
                ours.type = map.map (map.handle, LV2_ATOM__Int);
                ours.value = &maxBlockLength;
            }
        }
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

        for (auto* const* feature = hostFeatures; *feature != nullptr; ++feature)
            features.push_back (std::strcmp ((*feature)->URI, LV2_OPTIONS__options) == 0
                                    ? LV2_Feature{ LV2_OPTIONS__options, options.data() }
                                    : **feature);
        for (auto& feature : features)
            pointers.push_back (&feature);
        pointers.push_back (nullptr);
    }

    HostOffer (const HostOffer&) = delete;
    HostOffer& operator= (const HostOffer&) = delete;

    const LV2_Feature* const* get() const { return pointers.data(); }

private:
    std::int32_t maxBlockLength = 0;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> features;
    std::vector<const LV2_Feature*> pointers;
};

LV2_Handle instantiate (const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath,
                        const LV2_Feature* const* features)
{
    const auto* wrapper = juce_lv2_descriptor (0);
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options));
    if (map == nullptr || options == nullptr)
        return wrapper->instantiate (descriptor, sampleRate, bundlePath, features); // it says what is missing

    try
    {
        // The wrapper reads the options while it instantiates and keeps no pointer to them.
        const HostOffer offer (features, *map, options);
        return wrapper->instantiate (descriptor, sampleRate, bundlePath, offer.get());
    }
    catch (...)
    {
        return nullptr; // out of memory: the host reports the plug-in as failed to load
    }
}
} // namespace
} // namespace tamo::plugins::hushwell::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = []
    {
        auto adapted = *juce_lv2_descriptor (0);
        adapted.instantiate = tamo::plugins::hushwell::lv2::instantiate;
        return adapted;
    }();
    return index == 0 ? &descriptor : nullptr;
}
