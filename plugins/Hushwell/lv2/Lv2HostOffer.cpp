#include "plugins/Hushwell/lv2/Lv2HostOffer.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <cstring>
#include <limits>
#include <optional>

namespace tamo::plugins::hushwell::lv2
{
namespace
{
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

/** The host's options, the maximum block length among them re-given as a 4-byte atom:Int held in
    `maxBlockLength`, ended as options end. */
std::vector<LV2_Options_Option> optionsWithIntBlockLength (const LV2_Options_Option* hostOptions,
                                                           const LV2_URID_Map& map, std::int32_t& maxBlockLength)
{
    std::vector<LV2_Options_Option> options;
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
    return options;
}
} // namespace

const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

ReplacedFeature::ReplacedFeature (const LV2_Feature* const* hostFeatures, const char* uri, void* data)
{
    for (auto* const* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
        features.push_back (std::strcmp ((*feature)->URI, uri) == 0 ? LV2_Feature{ (*feature)->URI, data } : **feature);
    for (auto& feature : features)
        pointers.push_back (&feature);
    pointers.push_back (nullptr);
}

HostOffer::HostOffer (const LV2_Feature* const* hostFeatures, const LV2_URID_Map& map,
                      const LV2_Options_Option* hostOptions)
    : options (optionsWithIntBlockLength (hostOptions, map, maxBlockLength))
    , features (hostFeatures, LV2_OPTIONS__options, options.data())
{
}
} // namespace tamo::plugins::hushwell::lv2
