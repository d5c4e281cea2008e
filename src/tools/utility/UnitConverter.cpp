/*
 * Converts one typed value into all the units of the chosen category. run finds the category's
 * list by mode id, cuts off the leading number with numberPrefix, and matches the rest against the
 * unit symbols after lower-casing, alias lookup and removal of degree signs. The value goes to the
 * category's base unit through toBase and from there to each unit through fromBase, so a new unit
 * needs only its relation to the base. The tables are built on first use and shared by later
 * calls, which only read them.
 */
#include "tools/utility/UnitConverter.hpp"

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "core/tool/Prompt.hpp"
#include "core/util/Number.hpp"
#include "core/util/Quote.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/utility/MathExpr.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant {

namespace {

constexpr double kPi = 3.141592653589793;

// A unit against its category's base unit: base = (value + offset) × num ÷ den; a reciprocal unit
// (fuel economy in distance per volume) has base = num ÷ value.
struct Unit {
    std::string symbol;
    // The factor is kept as a fraction, so ratios such as 5/9 are not rounded before they meet the
    // value.
    double num = 1;
    double den = 1;
    double offset = 0;
    bool reciprocal = false;

    // 72 °F to °C: (72 + 459.67) × 5 ÷ 9 = 295.3722 K, and 295.3722 - 273.15 = 22.2222. A
    // reciprocal unit is its own inverse: with num 235.2146, 30 mpg (US) gives 7.8405 L/100km, and
    // dividing by 7.8405 gives 30 again.
    double toBase(double v) const { return reciprocal ? num / v : (v + offset) * num / den; }
    double fromBase(double b) const { return reciprocal ? num / b : b * den / num - offset; }
};

Unit linear(std::string symbol, double num, double den = 1) {
    return Unit{std::move(symbol), num, den};
}

// Exact definitions: international yard and pound, US customary liquid measures, the
// thermochemical calorie, standard gravity for the pound-force.
const std::vector<std::pair<std::string, std::vector<Unit>>>& table() {
    // The order within a list matters twice: it is the order of the output lines, and the first
    // unit is the one assumed when none is typed, so a bare 5 under length means 5 mm. The
    // category ids must match the mode ids in the constructor.
    static const std::vector<std::pair<std::string, std::vector<Unit>>> units = [] {
        const double usGallon = 3.785411784;  // litres
        const double impGallon = 4.54609;     // litres
        const double mile = 1609.344;         // metres
        const double poundForce = 0.45359237 * 9.80665;
        std::vector<std::pair<std::string, std::vector<Unit>>> t;
        t.push_back(
            {"length",
             {linear("mm", 1, 1000), linear("cm", 1, 100), linear("m", 1), linear("km", 1000),
              linear("in", 0.0254), linear("ft", 0.3048), linear("yd", 0.9144), linear("mi", mile),
              linear("nmi", 1852), linear("µm", 1, 1e6)}});
        t.push_back({"mass",
                     {linear("mg", 1, 1e6), linear("g", 1, 1000), linear("kg", 1),
                      linear("t", 1000), linear("oz", 0.45359237, 16), linear("lb", 0.45359237),
                      linear("st", 0.45359237 * 14), linear("ct", 0.0002)}});
        // The base is K. The offset is added before scaling, so it is given in the unit's own
        // degrees: absolute zero lies 273.15 below 0 °C and 459.67 below 0 °F.
        t.push_back(
            {"temperature", {Unit{"°C", 1, 1, 273.15}, Unit{"°F", 5, 9, 459.67}, linear("K", 1)}});
        t.push_back({"speed",
                     {linear("m/s", 1), linear("km/h", 1000, 3600), linear("mph", mile, 3600),
                      linear("kn", 1852, 3600)}});
        t.push_back({"area",
                     {linear("cm²", 1, 1e4), linear("m²", 1), linear("km²", 1e6), linear("ha", 1e4),
                      linear("ac", 4046.8564224), linear("ft²", 0.09290304),
                      linear("in²", 0.00064516), linear("mi²", mile * mile)}});
        // The US measures are all fractions of one gallon, 768 tsp or 256 tbsp, which makes 3 tsp
        // to the tbsp.
        t.push_back({"volume",
                     {linear("ml", 1, 1000), linear("l", 1), linear("m³", 1000),
                      linear("tsp", usGallon, 768), linear("tbsp", usGallon, 256),
                      linear("cup", usGallon, 16), linear("fl oz", usGallon, 128),
                      linear("pt", usGallon, 8), linear("qt", usGallon, 4), linear("gal", usGallon),
                      linear("imp gal", impGallon)}});
        // The base is the bit: 1.5 GB is 1.5 × 8e9 = 1.2e10 bits, or 1.396983862 GiB, since GB
        // counts in thousands and GiB in steps of 1024.
        t.push_back({"data",
                     {linear("B", 8), linear("KB", 8e3), linear("MB", 8e6), linear("GB", 8e9),
                      linear("TB", 8e12), linear("KiB", 8.0 * 1024), linear("MiB", 8.0 * 1048576),
                      linear("GiB", 8.0 * 1073741824), linear("TiB", 8.0 * 1099511627776),
                      linear("bit", 1), linear("Mbit", 1e6), linear("Gbit", 1e9)}});
        // The year is 365.25 days of 86400 s.
        t.push_back({"duration",
                     {linear("ms", 1, 1000), linear("s", 1), linear("min", 60), linear("h", 3600),
                      linear("day", 86400), linear("week", 604800), linear("year", 31557600)}});
        t.push_back({"energy",
                     {linear("J", 1), linear("kJ", 1000), linear("cal", 4.184),
                      linear("kcal", 4184), linear("kWh", 3.6e6)}});
        // For psi, the pound-force in newtons is divided by the square inch in square metres,
        // about 6894.757 Pa.
        t.push_back({"pressure",
                     {linear("Pa", 1), linear("kPa", 1000), linear("bar", 1e5),
                      linear("psi", poundForce, 0.00064516), linear("atm", 101325),
                      linear("mmHg", 133.322387415)}});
        t.push_back({"angle",
                     {linear("°", 1), linear("rad", 180, kPi), linear("grad", 9, 10),
                      linear("turn", 360), linear("′", 1, 60), linear("″", 1, 3600)}});
        // Here num is the L/100km of 1 mpg: 100 × 3.785411784 ÷ 1.609344 = 235.2146 for the US
        // gallon.
        t.push_back(
            {"fuel",
             {linear("L/100km", 1), Unit{"mpg (US)", 100 * usGallon / (mile / 1000), 1, 0, true},
              Unit{"mpg (UK)", 100 * impGallon / (mile / 1000), 1, 0, true}}});
        return t;
    }();
    return units;
}

// Keys are lower case and free of "°" and "deg", because run removes those before the lookup. Each
// value has to be the lower-cased symbol of a unit in the table, or the alias leads nowhere. The
// map covers all categories at once, so "feet" under mass still ends as an unknown unit.
const std::map<std::string, std::string>& aliases() {
    static const std::map<std::string, std::string> map = {
        {"c", "°c"},       {"f", "°f"},          {"celsius", "°c"}, {"fahrenheit", "°f"},
        {"kelvin", "k"},   {"meter", "m"},       {"meters", "m"},   {"metre", "m"},
        {"km", "km"},      {"kilometers", "km"}, {"miles", "mi"},   {"mile", "mi"},
        {"feet", "ft"},    {"foot", "ft"},       {"inch", "in"},    {"inches", "in"},
        {"\"", "in"},      {"kilo", "kg"},       {"kilos", "kg"},   {"pound", "lb"},
        {"pounds", "lb"},  {"lbs", "lb"},        {"ounce", "oz"},   {"liter", "l"},
        {"liters", "l"},   {"litre", "l"},       {"gallon", "gal"}, {"gallons", "gal"},
        {"hours", "h"},    {"hour", "h"},        {"hr", "h"},       {"minutes", "min"},
        {"minute", "min"}, {"seconds", "s"},     {"sec", "s"},      {"days", "day"},
        {"weeks", "week"}, {"years", "year"},    {"kph", "km/h"},   {"kmh", "km/h"},
    };
    return map;
}

// One pass: erasing each occurrence in place would move the rest of a long text every time.
// Occurrences that only meet once others are gone are removed too ("ddegeg" has none left).
std::string removeAll(std::string s, std::string_view what) {
    if (what.empty()) return s;
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        // Checking the end of out after each character catches the late matches: "ddegeg" grows to
        // "ddeg", shrinks to "d", then grows to "deg" and shrinks to nothing.
        out += c;
        if (out.size() >= what.size() &&
            out.compare(out.size() - what.size(), what.size(), what) == 0)
            out.resize(out.size() - what.size());
    }
    return out;
}

// Length of the leading number: an optional "-", digits, points and commas, then optionally
// "e", an optional "-" and digits. Digits of any script count, as they would in a pattern.
std::size_t numberPrefix(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    std::size_t bodyStart = i;
    while (i < s.size()) {
        if (s[i] == '.' || s[i] == ',') {
            ++i;
        } else if (std::size_t d = unicode::decimalDigitLength(s.substr(i))) {
            i += d;
        } else {
            break;
        }
    }
    // A lone "-" is no number.
    if (i == bodyStart) return 0;
    // The "e" belongs to the number only when digits follow: "1e3" is taken whole, while "5eggs"
    // stops after the 5 and leaves "eggs" as the unit. An upper-case "E" is not read as an
    // exponent.
    if (i < s.size() && s[i] == 'e') {
        std::size_t j = i + 1;
        if (j < s.size() && s[j] == '-') ++j;
        std::size_t digitsStart = j;
        while (std::size_t d = unicode::decimalDigitLength(s.substr(j))) j += d;
        if (j > digitsStart) i = j;
    }
    return i;
}

double roundTo9(double v) {
    double scaled = v * 1e9;
    // Past about 9e290 the scaled value overflows; such values carry no decimals to round.
    if (!std::isfinite(scaled)) return v;
    // Results closer to zero than 0.0000000005 become 0.
    return std::round(scaled) / 1e9;
}

// The calculator's number text, except that a value with decimals is written as the shortest
// decimal that reads back as it: after rounding to nine places, "%.12f" would show the binary
// noise of a large value (39370.078740156998 for 39370.078740157).
std::string shortDecimal(double v) {
    // Whole, very large, very small and non-finite values keep the calculator's own format; only
    // the range from 1e-6 up to 1e15 with decimals is written here.
    const double magnitude = std::fabs(v);
    if (!std::isfinite(v) || magnitude >= 1e15 || magnitude < 1e-6 || v == std::round(v))
        return MathExpr::format(v);
    // In that range the shortest form has at most 17 significant digits plus a few leading zeros,
    // a sign and a point, so 64 characters are enough and the result needs no error check.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

}  // namespace

UnitConverter::UnitConverter()
    : TextTool(
          {.id = UnitConverter::kId,
           .title = "Unit converter",
           .symbol = "ruler",
           .category = ToolCategory::utilities,
           .summary =
               "Length, weight, temperature, speed, area, volume, data, time, energy and more.",
           .keywords = {"convert", "length", "weight", "temperature", "speed", "volume", "area",
                        "bytes", "km", "miles", "kg", "lb", "celsius", "fahrenheit"},
           .modes = {{"length", "Length"},
                     {"mass", "Weight"},
                     {"temperature", "Temperature"},
                     {"speed", "Speed"},
                     {"area", "Area"},
                     {"volume", "Volume"},
                     {"data", "Data"},
                     {"duration", "Time"},
                     {"energy", "Energy"},
                     {"pressure", "Pressure"},
                     {"angle", "Angle"},
                     {"fuel", "Fuel economy"}},
           .sample = "5 km",
           .modeSamples = {{"temperature", "72 F"},
                           {"mass", "150 lb"},
                           {"data", "1.5 GB"},
                           {"speed", "60 mph"},
                           {"volume", "2 cups"},
                           {"duration", "90 min"}}}) {}

std::string UnitConverter::run(const std::string& text, const std::string& mode,
                               const Params&) const {
    const std::vector<Unit>* units = nullptr;
    for (const auto& [id, list] : table()) {
        if (id == mode) units = &list;
    }
    if (!units) throw ToolError::unknownMode(mode);

    std::string_view input = unicode::trim(text);
    if (input.empty()) return prompt("Type a value with a unit, e.g. “12 km” or “72 °F”.");

    const char* noNumber = "Start with a number, e.g. “12 km”.";
    std::size_t numberLength = numberPrefix(input);
    if (numberLength == 0) throw ToolError::invalidInput(noNumber);
    // Commas count as grouping, not as a decimal mark: "1,500" is 1500 and "1,5" is 15.
    std::string numberText = removeAll(std::string(input.substr(0, numberLength)), ",");
    auto value = number::parseDouble(numberText);
    if (!value) throw ToolError::invalidInput(noNumber);

    std::string unitText = unicode::toLower(report::trimSpacesAndTabs(input.substr(numberLength)));
    // The degree sign goes from both sides of the comparison: "72 °F" leaves "f", the alias turns
    // it into "°f", and the key is "f" again, which equals the stripped "°F". Under angle, "90
    // deg" leaves an empty key, and that matches "°".
    unitText = removeAll(removeAll(unitText, "°"), "deg");
    auto alias = aliases().find(unitText);
    std::string key = removeAll(alias != aliases().end() ? alias->second : unitText, "°");

    const Unit* source = nullptr;
    for (const auto& unit : *units) {
        if (removeAll(unicode::toLower(unit.symbol), "°") == key) {
            source = &unit;
            break;
        }
    }
    // An unknown unit is an error that lists the symbols of the category. With no unit typed, the
    // first in the list is taken.
    if (!source) {
        if (!unitText.empty()) {
            std::string symbols;
            for (const auto& unit : *units) symbols += (symbols.empty() ? "" : ", ") + unit.symbol;
            throw ToolError::invalidInput("Unknown unit " + quote::input(unitText) +
                                          ". Try: " + symbols);
        }
        source = &units->front();
    }

    double base = source->toBase(*value);
    std::string out;
    for (const auto& unit : *units) {
        if (!out.empty()) out += '\n';
        out += shortDecimal(roundTo9(unit.fromBase(base))) + "\u00A0" + unit.symbol;
        // Compares addresses, not symbols: source points into the same list the loop walks, so
        // exactly one line, the unit converted from, gets the arrow.
        if (&unit == source) out += "  ←";
    }
    return out;
}

}  // namespace quorvant
