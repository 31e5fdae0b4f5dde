#include "gui/I18n.h"

namespace tamo::gui::i18n
{
namespace
{
// Keys are the German tooltips written without umlauts (and the English menu words);
// a null column means the key itself.
struct Row
{
    const char* key;
    const char* english;
    const char* german;
    const char* turkish;
};

constexpr Row rows[] = {
    { tooltip::frequency, "Frequency: split frequency 2-12 kHz", nullptr,
      "Frequency: ay\xc4\xb1rma frekans\xc4\xb1 2-12 kHz" },
    { tooltip::threshold, "Threshold: the high band is reduced from here (-60 to 0 dB)",
      "Threshold: ab hier wird das H\xc3\xb6hen-Band abgesenkt (-60 bis 0 dB)",
      "Threshold: tiz band\xc4\xb1 buradan itibaren k\xc4\xb1s\xc4\xb1l\xc4\xb1r (-60 ile 0 dB)" },
    { tooltip::range, "Range: maximum reduction 0-24 dB", nullptr, "Range: en fazla k\xc4\xb1sma 0-24 dB" },
    { tooltip::listen, "Listen: monitor only the processed high band",
      "Listen: nur das bearbeitete H\xc3\xb6hen-Band abh\xc3\xb6ren",
      "Listen: yaln\xc4\xb1zca i\xc5\x9flenen tiz band\xc4\xb1n\xc4\xb1 dinle" },
    { "window size", nullptr, "fenstergr\xc3\xb6\xc3\x9f\x65", "pencere boyutu" },
    { "info", nullptr, nullptr, "bilgi" },
    { "language", nullptr, "sprache", "dil" },
    { "latency", nullptr, "latenz", "gecikme" },
    { "samples", nullptr, nullptr, "\xc3\xb6rnek" },
    { "support", nullptr, nullptr, "destek" },
};

const char* column (const Row& row, Lang lang)
{
    switch (lang)
    {
        case Lang::deutsch: return row.german;
        case Lang::turkish: return row.turkish;
        case Lang::english:
        default: return row.english;
    }
}
} // namespace

juce::String translate (Lang lang, const juce::String& key)
{
    for (const auto& row : rows)
    {
        if (key != juce::String::fromUTF8 (row.key))
            continue;

        const char* text = column (row, lang);
        return juce::String::fromUTF8 (text != nullptr ? text : row.key);
    }
    return key;
}
} // namespace tamo::gui::i18n
