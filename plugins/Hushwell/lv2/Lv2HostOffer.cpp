/*
 * Rebuilds the feature and option lists a host passes at instantiation, so that the wrapper finds
 * a URID map, a 4-byte block length and the bounded block length flag in them. The options are
 * copied first, with the block length converted; then the features are copied and the new option
 * list is put among them. Both lists point into members of the objects that build them, so those
 * must live while the lists are read. Where the host has no URID map, a process-wide table hands
 * out the numbers.
 */
#include "plugins/Hushwell/lv2/Lv2HostOffer.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>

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
    // The size, not the type, decides the width: an 8-byte value typed atom:Int is read as 64
    // bits, while any size other than 4 or 8 falls through to nullopt.
    if (type == map.map (map.handle, LV2_ATOM__Int) || type == map.map (map.handle, LV2_ATOM__Long))
    {
        if (size == sizeof (std::int32_t))
        {
            std::int32_t number;
            // Copied bytewise, as the option's pointer promises no alignment for the number.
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
        // The fraction is cut off: 512.9 gives 512.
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
    // A null list counts as empty; otherwise the first option without a value ends it.
    for (auto* option = hostOptions; option != nullptr && option->value != nullptr; ++option)
    {
        options.push_back (*option);
        if (option->key != maxBlockKey)
            continue;
        const auto number = wholeNumber (*option, map);
        // For example, an 8-byte 1024 becomes a 4-byte 1024. A number that is zero, negative or
        // above the int32 range leaves the host's entry as it was.
        if (number.has_value() && *number > 0 && *number <= std::numeric_limits<std::int32_t>::max())
        {
            maxBlockLength = static_cast<std::int32_t> (*number);
            auto& ours = options.back();
            ours.size = sizeof (maxBlockLength);
            ours.type = map.map (map.handle, LV2_ATOM__Int);
            ours.value = &maxBlockLength;
        }
    }
    // Accepted lengths are above 0, so 0 still means that no usable one was found. The default is
    // then appended, after any entry that could not be used.
    if (maxBlockLength == 0)
    {
        maxBlockLength = HostOffer::defaultMaxBlockLength;
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxBlockKey, sizeof (maxBlockLength),
                             map.map (map.handle, LV2_ATOM__Int), &maxBlockLength });
    }
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    return options;
}
} // namespace

// A feature offered with null data also gives null, so flag features cannot be told from absent
// ones this way.
const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

// Only the entries are copied: the URIs, and the data not replaced, remain the host's and must
// outlive this object.
ReplacedFeature::ReplacedFeature (const LV2_Feature* const* hostFeatures, std::initializer_list<Entry> replacements)
{
    for (auto* const* feature = hostFeatures; feature != nullptr && *feature != nullptr; ++feature)
        features.push_back (**feature);
    for (const auto& replacement : replacements)
    {
        auto found =
            std::find_if (features.begin(), features.end(),
                          [&] (const LV2_Feature& feature) { return std::strcmp (feature.URI, replacement.uri) == 0; });
        if (found != features.end())
            found->data = replacement.data;
        else
            features.push_back ({ replacement.uri, replacement.data });
    }
    // Pointers are taken only once the list is complete, because push_back may move its elements.
    for (auto& feature : features)
        pointers.push_back (&feature);
    pointers.push_back (nullptr);
}

// Relies on the order of the members: maxBlockLength is set to 0 before the options are built, and
// the options are complete before features takes their address.
HostOffer::HostOffer (const LV2_Feature* const* hostFeatures, const LV2_URID_Map& map,
                      const LV2_Options_Option* hostOptions)
    : options (optionsWithIntBlockLength (hostOptions, map, maxBlockLength))
    , features (hostFeatures, { { LV2_URID__map, const_cast<LV2_URID_Map*> (&map) },
                                { LV2_OPTIONS__options, options.data() },
                                { LV2_BUF_SIZE__boundedBlockLength, nullptr } })
{
}

const LV2_URID_Map& fallbackUridMap()
{
    // URIDs start at 1; a URI's number is its place in the list plus one. Never freed: instances
    // may outlive static destruction in hosts that keep them until exit.
    struct Table
    {
        std::mutex lock;
        std::vector<std::string> uris;
    };
    static auto* const table = new Table;
    static const LV2_URID_Map map{ table,
                                   [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                                   {
                                       // 0 is the URID that stands for no URI.
                                       if (uri == nullptr)
                                           return 0;
                                       auto& self = *static_cast<Table*> (handle);
                                       const std::scoped_lock hold (self.lock);
                                       // The first URI is stored at place 0 and returns the new
                                       // size, 1; asking for it again finds place 0 and returns 0
                                       // + 1, the same number.
                                       const auto found = std::find (self.uris.begin(), self.uris.end(), uri);
                                       if (found != self.uris.end())
                                           return static_cast<LV2_URID> (found - self.uris.begin()) + 1;
                                       self.uris.emplace_back (uri);
                                       return static_cast<LV2_URID> (self.uris.size());
                                   } };
    return map;
}
} // namespace tamo::plugins::hushwell::lv2
