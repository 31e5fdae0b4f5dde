/*
 * Turns interface text into the chosen language by looking it up in one constant table. A caller
 * hands over a key and a language, the rows are searched from the top, and the first exact match
 * supplies the column for that language. An empty column falls back to the key, and a key with no
 * row comes back unchanged, so a lookup has no failure result to handle. The table is fixed at
 * compile time and nothing is cached between calls.
 */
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

// The initialisers are positional: key, English, German, Turkish. Some letters are written as hex
// escapes because a hex escape takes in every hex digit that follows it: in "\x9f\x65" a plain e
// after \x9f would be read as part of the number, while \x65 starts a new character.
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
    // What a screen reader reads for the editor's elements, keyed by their English titles.
    { "previous preset", nullptr, "vorheriges Preset", "\xc3\xb6nceki \xc3\xb6n ayar" },
    { "preset", nullptr, "Preset", "\xc3\xb6n ayar" },
    { "next preset", nullptr, "n\xc3\xa4\x63hstes Preset", "sonraki \xc3\xb6n ayar" },
    { "slot A", nullptr, "Slot A", "A yuvas\xc4\xb1" },
    { "slot B", nullptr, "Slot B", "B yuvas\xc4\xb1" },
    { "undo", nullptr, "R\xc3\xbc\x63kg\xc3\xa4ngig", "geri al" },
    { "redo", nullptr, "Wiederholen", "yinele" },
    { "help", nullptr, "Hilfe", "yard\xc4\xb1m" },
    { "settings", nullptr, "Einstellungen", "ayarlar" },
    { "frequency", nullptr, "Frequenz", "frekans" },
    { "threshold", nullptr, "Schwelle", "e\xc5\x9fik" },
    { "range", nullptr, "Absenkung", "k\xc4\xb1sma miktar\xc4\xb1" },
    { "frequency value", nullptr, "Frequenz-Wert", "frekans de\xc4\x9f\x65ri" },
    { "threshold value", nullptr, "Schwellen-Wert", "e\xc5\x9fik de\xc4\x9f\x65ri" },
    { "range value", nullptr, "Absenkungs-Wert", "k\xc4\xb1sma miktar\xc4\xb1 de\xc4\x9f\x65ri" },
    { "power", nullptr, "Ein/Aus", "g\xc3\xbc\xc3\xa7" },
    { "listen", nullptr, "Abh\xc3\xb6ren", "dinle" },
    { "gain reduction", nullptr, "Pegelreduktion", "kazan\xc3\xa7 azaltma" },
    { "input level", nullptr, "Eingangspegel", "giri\xc5\x9f seviyesi" },
    { "output level", nullptr, "Ausgangspegel", "\xc3\xa7\xc4\xb1k\xc4\xb1\xc5\x9f seviyesi" },
    { "no signal", nullptr, "kein Signal", "sinyal yok" },
    { "clip", nullptr, "\xc3\x9c\x62\x65rsteuerung", "k\xc4\xb1rpma" },
    { "presets", nullptr, "Presets", "\xc3\xb6n ayarlar" },
    { "factory", nullptr, "Werk", "fabrika" },
    { "preset name", nullptr, "Preset-Name", "\xc3\xb6n ayar ad\xc4\xb1" },
    { "save", nullptr, "Speichern", "kaydet" },
    { "delete", nullptr, "L\xc3\xb6schen", "sil" },
};

// Returns null for an empty column; translate() does the replacing with the key.
const char* column (const Row& row, Lang lang)
{
    switch (lang)
    {
        case Lang::deutsch: return row.german;
        case Lang::turkish: return row.turkish;
        // English shares the default branch, so a value outside the enum also reads the English
        // column.
        case Lang::english:
        default: return row.english;
    }
}
} // namespace

juce::String translate (Lang lang, const juce::String& key)
{
    for (const auto& row : rows)
    {
        // The comparison is case-sensitive: "Range: ..." and "range" are separate keys with
        // separate rows.
        if (key != juce::String::fromUTF8 (row.key))
            continue;

        const char* text = column (row, lang);
        // For "info" in German the column is null, so the key "info" is returned; in Turkish the
        // same row gives "bilgi".
        return juce::String::fromUTF8 (text != nullptr ? text : row.key);
    }
    // Text without a row passes through as it is, so callers may hand in strings that were never
    // meant to be translated.
    return key;
}
} // namespace tamo::gui::i18n
