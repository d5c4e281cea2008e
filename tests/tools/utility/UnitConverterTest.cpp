/*
 * Checks UnitConverter, which reads a number with an optional unit and reports the value in the
 * units of the chosen mode, one per row, with an arrow on the row of the unit it read. Three
 * tables drive the tests: UnitReading looks at the marked row to see how the input was understood,
 * UnitValues looks at a row by its index to check the factors, and UnitRefusals compares error
 * messages. Because rows are found by index, changing the order of units in a mode breaks the
 * second table.
 */
#include <gtest/gtest.h>

#include "tools/utility/UnitConverter.hpp"

using namespace quorvant;

namespace {

// A no-break space joins value and unit in the output. It looks like a plain space but does not
// compare equal to one, so expected texts must be built with this constant.
const std::string nb = "\u00A0";

// Empty rows are kept, so an index into the result is the row's place in the report.
std::vector<std::string> lines(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = s.find('\n', start);
        out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// The line marked as the source unit.
std::string marked(const std::string& mode, const std::string& input) {
    for (const auto& line : lines(UnitConverter().run(input, mode, Params{}))) {
        // The two spaces and the arrow take 5 bytes in UTF-8, so the size test asks for some text
        // in front of the mark.
        if (line.size() > 5 && line.ends_with("  ←")) return line;
    }
    // No table expects an empty row, so a report without a mark fails the comparison.
    return "";
}

// markedLine is the full row, arrow included, with the unit in the tool's own spelling and not as
// typed.
struct Reading {
    std::string mode, input, markedLine;
};

// Shows the mode and input of a failing case in place of the raw bytes GoogleTest would print for
// an unknown type.
void PrintTo(const Reading& c, std::ostream* os) {
    *os << c.mode << " [" << c.input << "]";
}

class UnitReading : public ::testing::TestWithParam<Reading> {};

TEST_P(UnitReading, MarksTheSourceUnit) {
    const auto& c = GetParam();
    EXPECT_EQ(marked(c.mode, c.input), c.markedLine);
}

// Unit names ignore case. A comma is a grouping mark and not a decimal one, so "1,5 m" is 15 m. A
// bare number takes the mode's default unit, mm for length and ° for angle. The text "deg" is cut
// out of the unit once through: "degF" leaves "f", and "ddegeg" leaves "deg", which still reads as
// °.
INSTANTIATE_TEST_SUITE_P(
    Inputs, UnitReading,
    ::testing::Values(Reading{"temperature", "72 °F", "72" + nb + "°F  ←"},
                      Reading{"temperature", "72 F", "72" + nb + "°F  ←"},
                      Reading{"temperature", "72 f", "72" + nb + "°F  ←"},
                      Reading{"temperature", "72 degF", "72" + nb + "°F  ←"},
                      Reading{"temperature", "72 fahrenheit", "72" + nb + "°F  ←"},
                      Reading{"temperature", "-40 c", "-40" + nb + "°C  ←"},
                      Reading{"length", "12", "12" + nb + "mm  ←"},
                      Reading{"angle", "90 deg", "90" + nb + "°  ←"},
                      Reading{"angle", "90", "90" + nb + "°  ←"},
                      Reading{"length", "1,234.5 m", "1234.5" + nb + "m  ←"},
                      Reading{"length", "1,5 m", "15" + nb + "m  ←"},
                      Reading{"length", "1e3 m", "1000" + nb + "m  ←"},
                      Reading{"length", "  3 Miles\n", "3" + nb + "mi  ←"},
                      Reading{"length", "2\"", "2" + nb + "in  ←"},
                      Reading{"speed", "100 KM/H", "100" + nb + "km/h  ←"},
                      Reading{"speed", "100 kph", "100" + nb + "km/h  ←"},
                      Reading{"data", "3.5 gib", "3.5" + nb + "GiB  ←"},
                      Reading{"fuel", "30 mpg (us)", "30" + nb + "mpg (US)  ←"},
                      Reading{"fuel", "7 l/100km", "7" + nb + "L/100km  ←"},
                      Reading{"duration", "2 weeks", "2" + nb + "week  ←"},
                      Reading{"length", "5 µm", "5" + nb + "µm  ←"},
                      Reading{"angle", "90 ddegeg", "90" + nb + "°  ←"},
                      // Grouping commas are dropped in one pass, however many there are.
                      Reading{"length", "1" + std::string(2000000, ',') + "5 km",
                              "15" + nb + "km  ←"}));

// line is the zero-based row in the report. For length the order is mm, cm, m, km, in, ft, yd, mi,
// nmi, µm, so row 4 is inches.
struct Converted {
    std::string mode, input;
    std::size_t line;
    std::string text;
};

void PrintTo(const Converted& c, std::ostream* os) {
    *os << c.mode << " [" << c.input << "] line " << c.line;
}

class UnitValues : public ::testing::TestWithParam<Converted> {};

TEST_P(UnitValues, UseStandardDefinitions) {
    const auto& c = GetParam();
    auto all = lines(UnitConverter().run(c.input, c.mode, Params{}));
    // Fatal, so that a report shorter than expected ends the test before the index below reads
    // past its end.
    ASSERT_LT(c.line, all.size());
    EXPECT_EQ(all[c.line], c.text);
}

// Values are rounded to nine decimals: 72 °F is (72 - 32) × 5 / 9 = 22.222222222 °C. Fuel is a
// reciprocal, about 235.2146 / 7 = 33.602 mpg for 7 l/100km, so 0 gives ∞. KB is 1000 bytes while
// GiB goes by 1024. For 1000 km in inches, neighbouring doubles lie about 7.5e-9 apart, so the
// shortest text that reads back as the same double ends in 485 and not 480.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitValues,
    ::testing::Values(Converted{"length", "1 km", 0, "1000000" + nb + "mm"},
                      Converted{"length", "1 km", 1, "100000" + nb + "cm"},
                      Converted{"length", "1 km", 2, "1000" + nb + "m"},
                      Converted{"length", "1 km", 3, "1" + nb + "km  ←"},
                      Converted{"length", "1 mi", 2, "1609.344" + nb + "m"},
                      Converted{"length", "1 ft", 4, "12" + nb + "in"},
                      Converted{"length", "1 nmi", 2, "1852" + nb + "m"},
                      Converted{"mass", "1 lb", 1, "453.59237" + nb + "g"},
                      Converted{"mass", "1 st", 5, "14" + nb + "lb"},
                      Converted{"mass", "1 lb", 4, "16" + nb + "oz"},
                      Converted{"mass", "1 g", 7, "5" + nb + "ct"},
                      Converted{"temperature", "100 c", 1, "212" + nb + "°F"},
                      Converted{"temperature", "72 F", 0, "22.222222222" + nb + "°C"},
                      Converted{"temperature", "0 K", 1, "-459.67" + nb + "°F"},
                      Converted{"speed", "36 km/h", 0, "10" + nb + "m/s"},
                      Converted{"speed", "1 kn", 1, "1.852" + nb + "km/h"},
                      Converted{"area", "1 ha", 1, "10000" + nb + "m²"},
                      Converted{"area", "1 ac", 5, "43560" + nb + "ft²"},
                      Converted{"volume", "1 gal", 3, "768" + nb + "tsp"},
                      Converted{"volume", "1 gal", 5, "16" + nb + "cup"},
                      Converted{"volume", "1 imp gal", 1, "4.54609" + nb + "l"},
                      Converted{"volume", "1 cup", 6, "8" + nb + "fl oz"},
                      Converted{"data", "1 GiB", 6, "1024" + nb + "MiB"},
                      Converted{"data", "1 KB", 9, "8000" + nb + "bit"},
                      Converted{"duration", "1 year", 4, "365.25" + nb + "day"},
                      Converted{"duration", "1 h", 0, "3600000" + nb + "ms"},
                      Converted{"energy", "1 kWh", 0, "3600000" + nb + "J"},
                      Converted{"energy", "1 kcal", 2, "1000" + nb + "cal"},
                      Converted{"pressure", "1 atm", 0, "101325" + nb + "Pa"},
                      Converted{"pressure", "1 psi", 0, "6894.757293168" + nb + "Pa"},
                      Converted{"angle", "1 turn", 2, "400" + nb + "grad"},
                      Converted{"angle", "1 °", 4, "60" + nb + "′"},
                      Converted{"angle", "180", 1, "3.141592654" + nb + "rad"},
                      Converted{"fuel", "7 l/100km", 1, "33.602083333" + nb + "mpg (US)"},
                      Converted{"fuel", "0 l/100km", 1, "∞" + nb + "mpg (US)"},
                      Converted{"length", "1e300 km", 2, "1e+303" + nb + "m"},
                      // The rounded value is shown as its shortest decimal, without the binary
                      // noise "%.12f" adds to a large one.
                      Converted{"length", "1 km", 4, "39370.078740157" + nb + "in"},
                      Converted{"length", "1000 km", 4, "39370078.740157485" + nb + "in"},
                      Converted{"length", "-1 km", 4, "-39370.078740157" + nb + "in"}));

// message is compared in full, including the list of units that the error suggests.
struct Refusal {
    std::string mode, input, message;
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.mode << " [" << c.input << "]";
}

class UnitRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(UnitRefusals, ThrowInvalidInput) {
    const auto& c = GetParam();
    try {
        UnitConverter().run(c.input, c.mode, Params{});
        // FAIL returns from the test, so an accepted input is reported here and does not reach the
        // handler.
        FAIL() << "no error";
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::invalidInput);
        EXPECT_EQ(e.errorDescription(), c.message);
    }
}

// The curly quotes are part of the text and have to match the tool's message exactly.
const std::string startWithNumber = "Start with a number, e.g. “12 km”.";

// The quoted unit is what remains after lower-casing and cutting "deg": "degrees" leaves "rees",
// and "deg F" leaves " f", whose space keeps it from matching "f". An exponent needs a small e and
// no plus sign; otherwise the number ends at 1 and the rest counts as the unit. A leading minus is
// read but a leading plus is not, and digits outside ASCII do not start a number.
INSTANTIATE_TEST_SUITE_P(
    Messages, UnitRefusals,
    ::testing::Values(
        Refusal{"temperature", "72 deg F", "Unknown unit “ f”. Try: °C, °F, K"},
        Refusal{"length", "5 kg", "Unknown unit “kg”. Try: mm, cm, m, km, in, ft, yd, mi, nmi, µm"},
        Refusal{"length", "1E3 m",
                "Unknown unit “e3 m”. Try: mm, cm, m, km, in, ft, yd, mi, nmi, µm"},
        Refusal{"length", "1e+3 m",
                "Unknown unit “e+3 m”. Try: mm, cm, m, km, in, ft, yd, mi, nmi, µm"},
        Refusal{"angle", "5 degrees", "Unknown unit “rees”. Try: °, rad, grad, turn, ′, ″"},
        Refusal{"length", "+5 m", startWithNumber}, Refusal{"length", "m 5", startWithNumber},
        Refusal{"length", "1.2.3 m", startWithNumber}, Refusal{"length", ". m", startWithNumber},
        Refusal{"length", "١٢ m", startWithNumber}));

TEST(UnitConverterTest, EmptyInputGivesHintAndUnknownModeThrows) {
    UnitConverter units;
    // Input of nothing but whitespace returns a hint as a normal result and does not throw.
    EXPECT_EQ(units.run(" \n\t", "length", Params{}),
              "Type a value with a unit, e.g. “12 km” or “72 °F”.");
    try {
        units.run("1 m", "currency", Params{});
        FAIL();
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::unknownMode);
        EXPECT_EQ(e.errorDescription(), "Unknown mode “currency”.");
    }
    // Every mode reads a bare number in a unit of its own, marks it and converts it to others.
    for (const char* mode : {"length", "mass", "temperature", "speed", "area", "volume", "data",
                             "duration", "energy", "pressure", "angle", "fuel"}) {
        // Fatal, because the run calls below throw for a mode the converter does not have.
        ASSERT_TRUE(units.hasMode(mode)) << mode;
        // The number must come back unchanged on the marked row, so the default unit is itself one
        // of the rows.
        EXPECT_TRUE(marked(mode, "1").starts_with("1" + nb)) << mode;
        // More than one row shows that there are conversions besides the marked unit.
        EXPECT_GT(lines(units.run("1", mode, Params{})).size(), 1u) << mode;
    }
}

}  // namespace
