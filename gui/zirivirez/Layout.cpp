/*
 * Turns a JSON skin description into a Layout and answers lookups and scaling questions about it.
 * The text is first scanned for depth and over-long numbers, then parsed, then picked apart by
 * small readers that write their target only when the value has the expected form. Struct defaults
 * therefore survive missing or malformed fields. Text that is too deep, unparsable or not an
 * object yields an empty Layout, while missing sizes are reported alongside the layout that was
 * read. Coordinates stay in design units until toBase() or meanScale() is applied.
 */
#include "gui/zirivirez/Layout.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tamo::gui::zirivirez
{
namespace
{
// JUCE's JSON parser recurses once per nesting level and accumulates integer literals in a
// 64-bit integer without overflow checks, so both are checked before it sees the text.
constexpr int maxNestingDepth = 256;
// The largest 18-digit number, 999999999999999999, is below the signed 64-bit limit of about
// 9.22e18, while a 19-digit one may exceed it.
constexpr int maxIntegerDigits = 18;

/** A number literal as "d.ddde+x" (or a literal that reads as infinity), independent of the locale. */
juce::String toShortDecimal (const juce::String& literal)
{
    auto pointer = literal.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (pointer);
    // JSON has no word for infinity, so an overflowing literal is replaced by a short one that
    // overflows a double as well; readFloat() later rejects the result.
    if (! std::isfinite (value))
        return value < 0 ? "-1e999" : "1e999";

    char buffer[64] = {};
    // Writes the shortest digits that read back as the same double: a 1 followed by 21 zeros
    // becomes "1e+21". One byte of the buffer is held back, and the length comes from result.ptr.
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer) - 1, value, std::chars_format::scientific);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

/** Checks the nesting depth and turns over-long integer literals into decimals (parsed as
    doubles). Returns false when the document is nested too deeply. */
bool prepareJsonText (const juce::String& json, juce::String& prepared)
{
    auto* text = json.toRawUTF8();
    const auto length = (int) std::strlen (text);
    juce::MemoryOutputStream out;
    int depth = 0;
    bool inString = false;
    bool rewritten = false;
    char previous = 0; // last significant character outside strings

    for (int i = 0; i < length; ++i)
    {
        const char c = text[i];

        if (inString)
        {
            out.writeByte (c);
            // An escaped character is copied together with its backslash, so that \" does not end
            // the string and brackets after it are not counted.
            if (c == '\\' && i + 1 < length)
                out.writeByte (text[++i]);
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '"')
        {
            inString = true;
        }
        else if (c == '{' || c == '[')
        {
            // Depth 256 is accepted and the 257th open bracket is refused, before the recursive
            // parser gets the text.
            if (++depth > maxNestingDepth)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            --depth;
        }
        else if ((c == '-' || juce::CharacterFunctions::isDigit (c))
                 && (previous == 0 || previous == ':' || previous == '[' || previous == ','))
        {
            // A minus sign is part of the literal but not of the digit count, which covers the
            // integer part alone.
            int end = i + (c == '-' ? 1 : 0);
            int digits = 0;
            while (end < length && juce::CharacterFunctions::isDigit (text[end]))
            {
                ++end;
                ++digits;
            }

            // The whole literal: integer digits, then any fraction and exponent.
            int literalEnd = end;
            if (literalEnd < length && text[literalEnd] == '.')
                for (++literalEnd; literalEnd < length && juce::CharacterFunctions::isDigit (text[literalEnd]);)
                    ++literalEnd;
            if (literalEnd < length && (text[literalEnd] == 'e' || text[literalEnd] == 'E'))
            {
                ++literalEnd;
                if (literalEnd < length && (text[literalEnd] == '+' || text[literalEnd] == '-'))
                    ++literalEnd;
                while (literalEnd < length && juce::CharacterFunctions::isDigit (text[literalEnd]))
                    ++literalEnd;
            }

            if (digits > maxIntegerDigits)
            {
                // The parser would sum the integer digits in 64 bits before it sees a fraction or
                // exponent, so such a literal is handed over with one integer digit instead.
                const auto shortDecimal = toShortDecimal (juce::String (text + i, (size_t) (literalEnd - i)));
                out.write (shortDecimal.toRawUTF8(), shortDecimal.getNumBytesAsUTF8());
                rewritten = true;
            }
            else
            {
                out.write (text + i, (size_t) (literalEnd - i));
            }
            end = literalEnd;

            // Any digit stands for "a value just ended", so what follows directly is not taken for
            // the start of another number. The index stops one short because the loop increments
            // it.
            previous = '0';
            i = end - 1;
            continue;
        }

        out.writeByte (c);
        if (! juce::CharacterFunctions::isWhitespace (c))
            previous = c;
    }

    // The original string is passed on unless a literal was replaced.
    prepared = rewritten ? out.toUTF8() : json;
    return true;
}

/** juce::var calls arrays objects too; a JSON object is one with properties. */
bool isJsonObject (const juce::var& v) { return v.getDynamicObject() != nullptr && ! v.isArray(); }

// Booleans and numeric text do not count as numbers, so "12" in quotes leaves a default in place.
bool isNumber (const juce::var& v) { return v.isInt() || v.isInt64() || v.isDouble(); }

/** A number that fits a float; infinities, NaN and overflowing values do not count. */
bool readFloat (const juce::var& v, float& result)
{
    if (! isNumber (v))
        return false;

    const auto value = (double) v;
    // The range is tested as a double because converting a value outside the float range is
    // undefined.
    if (! std::isfinite (value) || std::abs (value) > (double) std::numeric_limits<float>::max())
        return false;

    result = (float) value;
    return true;
}

// Leaves result alone when the value is missing or not text, which is how callers keep their
// defaults.
void readString (const juce::var& v, juce::String& result)
{
    if (v.isString())
        result = v.toString();
}

/** Fills values from an array of exactly values.size() numbers; otherwise leaves them alone. */
bool readNumbers (const juce::var& v, std::initializer_list<float*> values)
{
    auto* array = v.getArray();
    if (array == nullptr || array->size() != (int) values.size())
        return false;

    // Values are collected here first, so one bad element leaves the targets untouched. The buffer
    // limits callers to four targets.
    float read[4] = {};
    int index = 0;
    for (auto& element : *array)
        if (! readFloat (element, read[index++]))
            return false;

    index = 0;
    for (auto* value : values)
        *value = read[index++];

    return true;
}

void readPoint (const juce::var& v, juce::Point<float>& p)
{
    float x = 0.0f, y = 0.0f;
    if (readNumbers (v, { &x, &y }))
        p = { x, y };
}

bool readRect (const juce::var& v, juce::Rectangle<float>& r)
{
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    if (! readNumbers (v, { &x0, &y0, &x1, &y1 }))
        return false;

    // The document stores two corners, not a size: [10, 20, 110, 70] becomes x 10, y 20, width
    // 100, height 50.
    r = { x0, y0, x1 - x0, y1 - y0 };
    return true;
}

// A missing property reads as a void var that the readers ignore, so v itself may be void and
// still gives a default item carrying defaultId.
ItemSpec readItem (const juce::var& v, const juce::String& defaultId)
{
    ItemSpec item;
    item.raw = v;
    readString (v["id"], item.id);
    if (item.id.isEmpty())
        item.id = defaultId;

    readString (v["kind"], item.kind);
    readString (v["text"], item.text);
    readString (v["word"], item.word);
    readString (v["font"], item.font);
    readString (v["color"], item.color);
    readRect (v["box"], item.box);
    readRect (v["hit"], item.hit);
    // The flag tells an absent state box from one that was given, which the rectangle alone cannot
    // do.
    item.hasStateBox = readRect (v["state_box"], item.stateBox);
    readPoint (v["center"], item.center);
    readPoint (v["text_center"], item.textCenter);
    readFloat (v["r"], item.r);
    readFloat (v["radius"], item.radius);
    readFloat (v["max_text_w"], item.maxTextW);
    return item;
}

KnobSpec readKnob (const juce::var& v)
{
    KnobSpec knob;
    knob.raw = v;
    readString (v["id"], knob.id);
    readPoint (v["center"], knob.center);
    readPoint (v["label_center"], knob.labelCenter);
    readPoint (v["value_center"], knob.valueCenter);
    readFloat (v["cap_d"], knob.capD);
    readFloat (v["dish_d"], knob.dishD);

    // These defaults follow from the cap and dish sizes, so they must come after those reads and
    // before the explicit values that may replace them. A cap of 60 and a dish of 80 give arcR 41,
    // hitR 40 and a pointer from 6 to 24.6.
    knob.arcR = knob.capD * 0.5f + 11.0f;
    knob.hitR = knob.dishD * 0.5f;
    knob.pointerR0 = knob.capD * 0.1f;
    knob.pointerR1 = knob.capD * 0.41f;

    readFloat (v["arc_r"], knob.arcR);
    readFloat (v["arc_w"], knob.arcW);
    readFloat (v["track_w"], knob.trackW);
    readFloat (v["hit_r"], knob.hitR);
    // Both angles are taken or neither, so a new start is not combined with the default end.
    readNumbers (v["angles"], { &knob.angleStart, &knob.angleEnd });
    knob.bipolar = (bool) v["bipolar"];

    const auto& halo = v["arc_halo"];
    if (isJsonObject (halo))
    {
        readFloat (halo["blur"], knob.haloBlur);
        readFloat (halo["alpha"], knob.haloAlpha);
    }

    const auto& pointer = v["pointer"];
    if (isJsonObject (pointer))
    {
        readFloat (pointer["r0"], knob.pointerR0);
        readFloat (pointer["r1"], knob.pointerR1);
        readFloat (pointer["w"], knob.pointerW);
        readFloat (pointer["outline_w"], knob.outlineW);
        readFloat (pointer["outline_alpha"], knob.outlineAlpha);
        readNumbers (pointer["shadow_offset"], { &knob.shadowOffset.x, &knob.shadowOffset.y });
        readFloat (pointer["shadow_blur"], knob.shadowBlur);
        readFloat (pointer["shadow_alpha"], knob.shadowAlpha);
    }

    return knob;
}

WindowSpec readWindow (const juce::var& v)
{
    WindowSpec window;
    window.raw = v;
    readString (v["id"], window.id);
    readRect (v["box"], window.box);
    readRect (v["plot"], window.plot);
    readFloat (v["radius"], window.radius);
    return window;
}

FontSpec readFont (const juce::var& v)
{
    FontSpec font;
    readString (v["file"], font.file);
    readString (v["family"], font.family);

    const auto& weight = v["weight"];
    if (isNumber (weight))
    {
        const auto value = (double) weight;
        // Clamping before the cast keeps huge numbers within int, where the conversion would be
        // undefined; fractions are cut off, so 650.9 gives 650.
        if (std::isfinite (value))
            font.weight = (int) juce::jlimit (-2147483647.0, 2147483647.0, std::trunc (value));
    }

    readFloat (v["px"], font.px);
    return font;
}

// Adds one entry per array element, even for a malformed one, which becomes a default entry, so
// list positions match the document. A value that is not an array gives an empty list.
template <typename Spec, typename Reader>
std::vector<Spec> readList (const juce::var& v, Reader reader)
{
    std::vector<Spec> list;
    if (auto* array = v.getArray())
        for (auto& element : *array)
            list.push_back (reader (element));
    return list;
}
} // namespace

// Surrounding spaces and leading # signs are optional. The result is written only on success.
bool parseColourText (const juce::String& text, juce::Colour& result)
{
    auto digits = text.trim();
    while (digits.startsWithChar ('#'))
        digits = digits.substring (1);

    if ((digits.length() != 6 && digits.length() != 8) || ! digits.containsOnly ("0123456789abcdefABCDEF"))
        return false;

    auto argb = (juce::uint32) digits.getHexValue32();
    // Six digits carry no alpha, so it is set to opaque: "#336699" becomes 0xff336699. With eight
    // digits the first two are the alpha.
    if (digits.length() == 6)
        argb |= 0xff000000u;

    result = juce::Colour (argb);
    return true;
}

// Starts at raw and descends one property per step. An empty path has no steps and returns raw
// itself; a step into a number, text or array ends the walk with void.
juce::var WindowSpec::get (const juce::String& dottedPath) const
{
    juce::var value = raw;
    for (auto& step : juce::StringArray::fromTokens (dottedPath, ".", {}))
    {
        auto* object = value.getDynamicObject();
        if (object == nullptr || ! object->hasProperty (step))
            return {};
        value = object->getProperty (step);
    }
    return value;
}

// A value that exists but is not text also gives an empty string, so callers can treat empty as
// "use the default".
juce::String WindowSpec::getString (const juce::String& dottedPath) const
{
    auto value = get (dottedPath);
    return value.isString() ? value.toString() : juce::String();
}

// With a design of 1000 by 500 and a base of 500 by 300 this gives 0.5 and 0.6, and meanScale()
// 0.55. If a size is missing both factors are 1, which avoids dividing by zero and leaves
// coordinates unscaled.
juce::Point<float> Layout::factors() const
{
    if (design.x > 0.0f && design.y > 0.0f && base.x > 0.0f && base.y > 0.0f)
        return { base.x / design.x, base.y / design.y };
    return { 1.0f, 1.0f };
}

float Layout::meanScale() const
{
    auto f = factors();
    return (f.x + f.y) / 2.0f;
}

juce::Point<float> Layout::toBase (juce::Point<float> p) const
{
    auto f = factors();
    return { p.x * f.x, p.y * f.y };
}

juce::Rectangle<float> Layout::toBase (juce::Rectangle<float> r) const
{
    auto f = factors();
    const auto x = r.getX() * f.x;
    const auto y = r.getY() * f.y;
    // Width and height are differences of scaled edges, so the right and bottom edges land where
    // toBase() puts those points, apart from float rounding.
    return { x, y, r.getRight() * f.x - x, r.getBottom() * f.y - y };
}

// Returns the first match. The pointer refers into the windows vector, so it lasts only as long as
// this Layout and that vector stay unchanged.
const WindowSpec* Layout::findWindow (const juce::String& id) const
{
    for (auto& window : windows)
        if (window.id == id)
            return &window;
    return nullptr;
}

juce::Colour Layout::colour (const juce::String& name) const
{
    auto found = colours.find (name);
    return found != colours.end() ? found->second : juce::Colour (0xffff00ffu);
}

// Unknown names give the FontSpec defaults, weight 400 at 12 px, with no file or family.
FontSpec Layout::font (const juce::String& name) const
{
    auto found = fonts.find (name);
    return found != fonts.end() ? found->second : FontSpec();
}

// Runs the depth check before the parser, and the parser before any field is read. The fatal cases
// go through fail(), which hands back an empty Layout.
Layout parseLayout (const juce::String& json, juce::String* error)
{
    auto fail = [error] (const juce::String& message)
    {
        if (error != nullptr)
            *error = message;
        return Layout();
    };

    juce::String prepared;
    if (! prepareJsonText (json, prepared))
        return fail ("JSON nesting too deep");

    juce::var document;
    auto result = juce::JSON::parse (prepared, document);
    if (result.failed())
        return fail (result.getErrorMessage());
    if (! isJsonObject (document))
        return fail ("not a JSON object");

    Layout layout;
    layout.raw = document;
    readString (document["plugin"], layout.plugin);
    readPoint (document["design"], layout.design);
    readPoint (document["base"], layout.base);
    readFloat (document["seam_y"], layout.seamY);

    const auto& header = document["header"];
    const std::pair<ItemSpec*, const char*> headerItems[] = {
        { &layout.preset, "preset" }, { &layout.prev, "prev" }, { &layout.next, "next" },
        { &layout.a, "a" },           { &layout.b, "b" },       { &layout.undo, "undo" },
        { &layout.redo, "redo" },     { &layout.help, "help" }, { &layout.settings, "settings" },
    };
    // The JSON key doubles as the fallback id, so a header item without an id of its own can still
    // be identified.
    for (auto& [item, key] : headerItems)
        *item = readItem (header[key], key);

    const auto& footer = document["footer"];
    layout.power = readItem (footer["power"], {});
    // Set after reading, so an id in the document does not change it.
    layout.power.id = "power";
    layout.footerItems = readList<ItemSpec> (footer["items"], [] (const juce::var& v) { return readItem (v, {}); });

    layout.windows = readList<WindowSpec> (document["windows"], readWindow);
    layout.knobs = readList<KnobSpec> (document["knobs"], readKnob);
    layout.switches = readList<ItemSpec> (document["switches"], [] (const juce::var& v) { return readItem (v, {}); });

    if (auto* fonts = document["fonts"].getDynamicObject())
        for (auto& property : fonts->getProperties())
            if (isJsonObject (property.value))
                layout.fonts[property.name.toString()] = readFont (property.value);

    if (auto* colours = document["colors"].getDynamicObject())
    {
        for (auto& property : colours->getProperties())
        {
            juce::Colour colour;
            // Unreadable colours are left out of the map, so colour() shows them in its fallback
            // magenta as it does unknown names.
            if (parseColourText (property.value.toString(), colour))
                layout.colours[property.name.toString()] = colour;
        }
    }

    // This is not fatal: the layout is still returned, and factors() treats its scale as 1.
    if (! (layout.design.x > 0.0f && layout.design.y > 0.0f && layout.base.x > 0.0f && layout.base.y > 0.0f))
        if (error != nullptr)
            *error = "design or base size missing";

    return layout;
}
} // namespace tamo::gui::zirivirez
