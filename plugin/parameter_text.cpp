#include "plugin/parameter_text.h"

#include <cmath>
#include <cstring>

namespace veskplugin
{

namespace
{
using vesksuite::ParameterSpec;
using vesksuite::ParameterStyle;
using vesksuite::ValueStyle;

// How a unit is written. A value at or above `largeFrom` is shown divided by
// `largeFactor` in `largeUnit`; a value below `smallBelow` multiplied by
// `smallFactor` in `smallUnit`. Precision: a fixed number of decimals, or (when
// `decimals` is negative) `significant` digits with at most two decimals.
struct UnitRule
{
    const char* unit;
    int decimals;
    int significant;
    bool spaced;
    double largeFrom, largeFactor;
    const char* largeUnit;
    double smallBelow, smallFactor;
    const char* smallUnit;
};

// As smallBelow this can never be met, since no magnitude is below zero. As largeFrom it would be
// met by any number, so there the null largeUnit is what switches the step off.
constexpr double never = 0.0;

const UnitRule unitRules[] = {
    { "Hz", -1, 3, true, 1000.0, 1000.0, "kHz", never, 1.0, nullptr },
    { "ms", -1, 3, true, 1000.0, 1000.0, "s", never, 1.0, nullptr },
    { "s", -1, 3, true, never, 1.0, nullptr, 1.0, 1000.0, "ms" },
    { "dB", 1, 0, true, never, 1.0, nullptr, never, 1.0, nullptr },
    { ":1", 1, 0, false, never, 1.0, nullptr, never, 1.0, nullptr },
    { "%", -1, 2, true, never, 1.0, nullptr, never, 1.0, nullptr },
    { "st", 1, 0, true, never, 1.0, nullptr, never, 1.0, nullptr },
    { "cent", 1, 0, true, never, 1.0, nullptr, never, 1.0, nullptr },
    { "oct", 2, 0, true, never, 1.0, nullptr, never, 1.0, nullptr },
    { "Q", 2, 0, true, never, 1.0, nullptr, never, 1.0, nullptr },
    { "x", 2, 0, false, never, 1.0, nullptr, never, 1.0, nullptr },
    { "deg", 0, 0, true, never, 1.0, nullptr, never, 1.0, nullptr },
    { "rad", 2, 0, true, never, 1.0, nullptr, never, 1.0, nullptr },
    { "ips", 1, 0, true, never, 1.0, nullptr, never, 1.0, nullptr },
};

// Unitless amounts and units without a rule of their own.
const UnitRule plainRule { "", -1, 3, true, never, 1.0, nullptr, never, 1.0, nullptr };
// Fractions, shown in percent.
const UnitRule percentRule { "%", -1, 2, true, never, 1.0, nullptr, never, 1.0, nullptr };

const UnitRule& ruleFor (const char* unit)
{
    // The match is exact, including case. A unit without a rule still keeps its own name, as
    // amountText appends the unit it was given, not the rule's.
    if (unit != nullptr)
        for (const auto& rule : unitRules)
            if (std::strcmp (rule.unit, unit) == 0)
                return rule;
    return plainRule;
}

double roundTo (double value, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    const double rounded = std::round (value * scale) / scale;
    return rounded == 0.0 ? 0.0 : rounded; // never "-0.0"
}

// Enough decimals to show a hundredth of a parameter's span: "0.02 st" on a
// one-semitone control, "7.0 st" on a two-octave one.
int spanDecimals (double span)
{
    if (! (span > 0.0))
        return 0;
    // Subtracting 1e-9 keeps rounding noise in the logarithm from adding a decimal: a span of 1
    // gives 2, not 3, and a span of 24 gives 1.
    return juce::jlimit (0, 3, (int) std::ceil (-std::log10 (span / 100.0) - 1e-9));
}

int decimalsFor (double value, const UnitRule& rule, int fixedAtLeast = 0)
{
    if (rule.decimals >= 0)
        return juce::jmax (rule.decimals, fixedAtLeast);
    if (value == 0.0)
        return 0;
    const int magnitude = (int) std::floor (std::log10 (std::fabs (value)));
    // With three significant digits, 440 gets 0 decimals, 50.5 gets 1 and 1.234 gets 2; 0.05 would
    // ask for 4 and is held to 2.
    return juce::jlimit (0, 2, rule.significant - 1 - magnitude);
}

// The value rounded to the rule's precision; a carry into the next magnitude
// ("999.7" to "1000") takes that magnitude's precision.
juce::String number (double value, const UnitRule& rule, int fixedAtLeast = 0)
{
    int decimals = decimalsFor (value, rule, fixedAtLeast);
    double rounded = roundTo (value, decimals);
    // 9.996 first rounds to 10.00 with two decimals; the new magnitude asks for one, so the
    // original value is rounded again and shows as 10.0.
    const int carried = decimalsFor (rounded, rule, fixedAtLeast);
    if (carried < decimals)
    {
        decimals = carried;
        rounded = roundTo (value, decimals);
    }
    return juce::String (rounded, decimals);
}

juce::String withUnit (const juce::String& digits, const char* unit, bool spaced)
{
    if (unit == nullptr || *unit == 0)
        return digits;
    return digits + (spaced ? " " : "") + unit;
}

juce::String amountText (double value, const char* unit, const UnitRule& rule, double span)
{
    if (rule.largeUnit != nullptr && std::fabs (roundTo (value, juce::jmax (0, decimalsFor (value, rule)))) >= rule.largeFrom)
        return withUnit (number (value / rule.largeFactor, plainRule), rule.largeUnit, rule.spaced);
    if (rule.smallUnit != nullptr && std::fabs (value) < rule.smallBelow && value != 0.0)
    {
        const double scaled = value * rule.smallFactor;
        if (std::fabs (roundTo (scaled, decimalsFor (scaled, plainRule))) < rule.smallBelow * rule.smallFactor)
            return withUnit (number (scaled, plainRule), rule.smallUnit, rule.spaced);
    }
    // Ratios read one way on every product ("4.0:1"), whatever their span.
    const bool ratio = unit != nullptr && std::strcmp (unit, ":1") == 0;
    return withUnit (number (value, rule, ratio ? 0 : spanDecimals (span)), unit, rule.spaced);
}

juce::StringArray labelsOf (const ParameterStyle& style)
{
    // For named parameters a label's position is its step above the minimum; for counts the list
    // holds the singular and then the plural. Null labels give an empty list.
    return juce::StringArray::fromTokens (juce::String (style.labels != nullptr ? style.labels : ""), "|", "");
}

// The whole step the engine takes: it rounds halves away from zero.
long wholeStep (double value)
{
    return std::lround (value);
}

bool isWholeNumber (double value)
{
    // The tolerance is half of the second decimal, the finest that plainRule shows, so 7.003
    // prints as 7 while 2.5 goes on to number and prints as 2.50.
    return std::fabs (value - std::round (value)) < 0.005;
}

// Reads a leading decimal number (either point or comma); the rest of the text
// is left in `rest`.
std::optional<double> leadingNumber (const juce::String& text, juce::String& rest)
{
    const auto s = text.trim().replaceCharacter (',', '.');
    int i = 0;
    const int n = s.length();
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    bool point = false;
    int digits = 0;
    for (; i < n; ++i)
    {
        if (juce::CharacterFunctions::isDigit (s[i]))
            ++digits;
        else if (s[i] == '.' && ! point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return std::nullopt;
    // Spaces go and case is folded so that "6.5 kHz" leaves "khz", the form the suffix comparisons
    // expect. Exponents are not read: "1e3" yields 1 and the rest "e3".
    rest = s.substring (i).removeCharacters (" \t").toLowerCase();
    return s.substring (0, i).getDoubleValue();
}

// The factor that brings a number written with `suffix` into the parameter's unit,
// or nothing when the suffix means nothing for it.
std::optional<double> suffixFactor (const juce::String& suffix, const char* unit)
{
    const juce::String u = juce::String (unit != nullptr ? unit : "").toLowerCase();
    if (suffix.isEmpty() || suffix == u)
        return 1.0;
    if (u == "hz" && (suffix == "k" || suffix == "khz"))
        return 1000.0;
    if (u == "ms" && (suffix == "s" || suffix == "sec"))
        return 1000.0;
    if (u == "s" && suffix == "ms")
        return 0.001;
    if (u == "s" && suffix == "sec")
        return 1.0;
    if (u == ":1" && suffix == ":1")
        return 1.0;
    if (u == "cent" && (suffix == "cents" || suffix == "ct"))
        return 1.0;
    if (u == "deg" && suffix == juce::String::fromUTF8 ("\xc2\xb0"))
        return 1.0;
    if (u == "st" && (suffix == "semitones" || suffix == "semi"))
        return 1.0;
    if (u == "x" && suffix == juce::String::fromUTF8 ("\xc3\x97"))
        return 1.0;
    // An unknown suffix refuses the text, so "3 dB" typed for a frequency does not turn into 3 Hz.
    return std::nullopt;
}

std::optional<double> fractionValue (double number, const juce::String& suffix, const ParameterSpec& spec, BareNumber bare)
{
    if (suffix == "%")
        return number / 100.0;
    if (! suffix.isEmpty())
        return std::nullopt;
    if (bare == BareNumber::shown)
        return number / 100.0;
    // A plain value outside the range that makes sense in percent was typed in
    // percent. The range is compared as the parameter holds its values: a typed end
    // such as 0.95 lies above the float 0.95 and is still the end.
    const auto within = [&spec] (double v) { return (float) v >= spec.minimum && (float) v <= spec.maximum; };
    const bool inRange = within (number);
    const bool inRangeAsPercent = within (number / 100.0);
    return (! inRange && inRangeAsPercent) ? number / 100.0 : number;
}

// "E", or "E to I 40 %" for a value 40 % of the way from E to I.
juce::String positionText (const juce::StringArray& names, double position)
{
    if (names.isEmpty())
        return {};
    position = juce::jlimit (0.0, (double) (names.size() - 1), position);
    const int below = juce::jmin ((int) std::floor (position), names.size() - 1);
    const long percent = std::lround (100.0 * (position - below));
    if (percent == 0)
        return names[below];
    if (percent == 100)
        return names[below + 1];
    return names[below] + " to " + names[below + 1] + " " + juce::String (percent) + " %";
}

// A position's name, or a blend as it is shown ("E to I 40 %"), in any case.
std::optional<double> positionValue (const juce::String& text, const ParameterSpec& spec, const ParameterStyle& style)
{
    const auto names = labelsOf (style);
    const auto wanted = text.trim();
    const int index = names.indexOf (wanted, true);
    if (index >= 0)
        return (double) spec.minimum + index;

    const auto from = names.indexOf (wanted.upToFirstOccurrenceOf (" to ", false, true).trim(), true);
    const auto towards = wanted.fromFirstOccurrenceOf (" to ", false, true).trim();
    if (from < 0 || from + 1 >= names.size() || ! towards.startsWithIgnoreCase (names[from + 1]))
        return std::nullopt;
    juce::String suffix;
    const auto percent = leadingNumber (towards.substring (names[from + 1].length()), suffix);
    if (! percent.has_value() || ! (suffix.isEmpty() || suffix == "%"))
        return std::nullopt;
    return (double) spec.minimum + from + juce::jlimit (0.0, 100.0, *percent) / 100.0;
}

// "L 30" for -0.3, "C" for the centre, "R 100" for 1: percent of the way to a side.
juce::String panText (double value)
{
    const long percent = std::lround (100.0 * value);
    if (percent == 0)
        return "C";
    return juce::String (percent < 0 ? "L " : "R ") + juce::String (std::labs (percent));
}

// What panText writes, with or without the blank, the side before or after the
// figure ("L30", "30 R"), "C" or "centre"; or a signed percentage ("-30 %").
std::optional<double> panValue (const juce::String& text, const ParameterSpec& spec, BareNumber bare)
{
    auto t = text.trim().toLowerCase();
    if (t == "c" || t == "centre" || t == "center")
        return 0.0;
    double side = 0.0;
    if (t.startsWithChar ('l') || t.startsWithChar ('r'))
    {
        side = t[0] == 'l' ? -1.0 : 1.0;
        t = t.substring (1);
    }
    else if (t.endsWithChar ('l') || t.endsWithChar ('r'))
    {
        side = t.getLastCharacter() == 'l' ? -1.0 : 1.0;
        t = t.dropLastCharacters (1);
    }
    juce::String suffix;
    const auto number = leadingNumber (t, suffix);
    if (! number.has_value())
        return std::nullopt;
    if (side != 0.0)
    {
        if (! (suffix.isEmpty() || suffix == "%") || *number < 0.0)
            return std::nullopt;
        return side * *number / 100.0;
    }
    return fractionValue (*number, suffix, spec, bare);
}

std::optional<double> namedValue (const juce::String& text, const ParameterSpec& spec, const ParameterStyle& style)
{
    const auto labels = labelsOf (style);
    const auto wanted = text.trim();
    for (int i = 0; i < labels.size(); ++i)
        if (labels[i].equalsIgnoreCase (wanted))
            return (double) spec.minimum + i;
    // The switch words come after the labels, so a label that is itself "On" keeps its own
    // position.
    if (labels.size() == 2)
    {
        if (wanted.equalsIgnoreCase ("off") || wanted.equalsIgnoreCase ("no"))
            return (double) spec.minimum;
        if (wanted.equalsIgnoreCase ("on") || wanted.equalsIgnoreCase ("yes"))
            return (double) spec.minimum + 1.0;
    }
    return std::nullopt;
}
} // namespace

juce::String valueToText (const ParameterSpec& spec, ParameterStyle style, float value)
{
    const double v = std::isfinite (value) ? (double) value : (double) spec.defaultValue;

    switch (style.style)
    {
        case ValueStyle::named:
        {
            const auto labels = labelsOf (style);
            const long step = wholeStep (v - (double) spec.minimum);
            if (step >= 0 && step < labels.size())
                return labels[(int) step];
            return juce::String (wholeStep (v));
        }
        case ValueStyle::count:
        {
            const auto labels = labelsOf (style);
            const long n = wholeStep (v);
            const auto noun = labels.size() >= 2 ? labels[n == 1 ? 0 : 1] : labels.joinIntoString ("");
            return withUnit (juce::String (n), noun.toRawUTF8(), true);
        }
        case ValueStyle::steps:
            return isWholeNumber (v) ? juce::String (wholeStep (v)) : number (v, plainRule);
        case ValueStyle::fraction:
            return amountText (v * 100.0, "%", percentRule, 100.0 * ((double) spec.maximum - spec.minimum));
        case ValueStyle::positions:
            return positionText (labelsOf (style), v - (double) spec.minimum);
        case ValueStyle::pan:
            return panText (v);
        case ValueStyle::gain:
            return number (v + (double) style.gainOffset, ruleFor ("x")) + "x";
        case ValueStyle::amount:
            break;
    }
    return amountText (v, spec.unit, ruleFor (spec.unit), (double) spec.maximum - spec.minimum);
}

std::optional<float> textToValue (const ParameterSpec& spec, ParameterStyle style, const juce::String& text, BareNumber bare)
{
    std::optional<double> value;

    if (style.style == ValueStyle::named)
        value = namedValue (text, spec, style);
    else if (style.style == ValueStyle::positions)
        value = positionValue (text, spec, style);
    else if (style.style == ValueStyle::pan)
        value = panValue (text, spec, bare);

    juce::String suffix;
    if (! value.has_value())
    {
        if (const auto number = leadingNumber (text, suffix))
        {
            switch (style.style)
            {
                case ValueStyle::fraction:
                    value = fractionValue (*number, suffix, spec, bare);
                    break;
                case ValueStyle::count:
                {
                    const auto labels = labelsOf (style);
                    if (suffix.isEmpty() || labels.contains (suffix, true))
                        value = *number;
                    break;
                }
                case ValueStyle::named:
                case ValueStyle::steps:
                case ValueStyle::positions:
                    if (suffix.isEmpty())
                        value = *number;
                    break;
                case ValueStyle::pan:
                    break;
                case ValueStyle::gain:
                    // What the value box shows is the factor; a host's bare number
                    // is the parameter's own value.
                    if (suffix == "x" || suffix == juce::String::fromUTF8 ("\xc3\x97"))
                        value = *number - (double) style.gainOffset;
                    else if (suffix.isEmpty())
                        value = *number - (bare == BareNumber::shown ? (double) style.gainOffset : 0.0);
                    break;
                case ValueStyle::amount:
                    if (const auto factor = suffixFactor (suffix, spec.unit))
                        value = *number * *factor;
                    break;
            }
        }
    }

    if (! value.has_value() || ! std::isfinite (*value))
        return std::nullopt;
    return (float) juce::jlimit ((double) spec.minimum, (double) spec.maximum, *value);
}

} // namespace veskplugin
