/*
 * Reads a Unix mode as octal digits or as permission letters and reports it in both forms, with a
 * chmod command and a line for each role. Either input is first reduced to three digits for owner,
 * group and others, and the whole report is built from those, so equivalent inputs give the same
 * text. Blank input gives an empty result, and a text of the wrong length raises a ToolError with
 * the usage line.
 */
#include "tools/developer/ChmodTool.hpp"

#include <array>

#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    return {.id = ChmodTool::kId,
            .title = "chmod calculator",
            .symbol = "lock.shield",
            .category = ToolCategory::developer,
            .summary = "Convert between 755 and rwxr-xr-x.",
            .keywords = {"permissions", "unix", "octal", "file mode"},
            .modes = {{"convert", "Convert"}},
            .sample = "755"};
}

const char* kUsage = "Use 3 octal digits (755) or 9 letters (rwxr-xr-x).";

// An empty text would pass, so the caller checks the length first.
bool allOctal(std::string_view s) {
    for (char c : s) {
        if (c < '0' || c > '7') return false;
    }
    return true;
}

std::string roleLine(const char* label, int digit) {
    std::string line = label;
    // Labels are padded to seven characters plus a space, which lines up the names after "Owner",
    // "Group" and "Others".
    line.resize(7, ' ');
    line += ' ';
    std::string names;
    const std::array<std::pair<int, const char*>, 3> bits = {
        {{4, "read"}, {2, "write"}, {1, "execute"}}};
    // Testing 4, 2, 1 in turn keeps the names in rwx order: 5 gives "read, execute" and 0 gives
    // "none".
    for (auto [bit, name] : bits) {
        if (digit & bit) names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return line + (names.empty() ? "none" : names);
}

}  // namespace

ChmodTool::ChmodTool() : TextTool(makeDeclaration()) {}

std::string ChmodTool::run(const std::string& text, const std::string&, const Params&) const {
    std::string_view input = unicode::trim(text);
    if (input.empty()) return "";

    std::array<int, 3> digits{};
    if ((input.size() == 3 || input.size() == 4) && allOctal(input)) {
        // A leading fourth digit holds the set-id and sticky bits, which this view leaves out.
        auto last = input.substr(input.size() - 3);
        // Only the last three digits count, so "0755" reads as 755.
        for (int i = 0; i < 3; ++i) digits[i] = last[i] - '0';
    } else {
        // Ten characters at most can be a mode: a longer text is refused without splitting all of
        // it.
        if (unicode::firstGraphemes(input, 11).size() < input.size())
            throw ToolError::invalidInput(kUsage);
        auto chars = unicode::graphemes(input);
        // Ten characters are taken as a listing's form with the file type in front: "drwxr-xr-x"
        // loses its "d".
        if (chars.size() == 10) chars.erase(chars.begin());
        if (chars.size() != 9) throw ToolError::invalidInput(kUsage);
        for (int i = 0; i < 3; ++i) {
            auto at = [&](int k) { return chars[static_cast<std::size_t>(i * 3 + k)]; };
            // Lower-case s and t stand where x would be and mean execute is set too. Each triple
            // adds up to one octal digit: "r-x" is 4 + 0 + 1 = 5.
            digits[i] = (at(0) == "r" ? 4 : 0) + (at(1) == "w" ? 2 : 0) +
                        (at(2) == "x" || at(2) == "s" || at(2) == "t" ? 1 : 0);
        }
    }

    std::string octal;
    std::string symbolic;
    for (int d : digits) {
        octal += static_cast<char>('0' + d);
        // Letters are rebuilt from the digits, so an s or t in the input comes out as x.
        symbolic += (d & 4) ? 'r' : '-';
        symbolic += (d & 2) ? 'w' : '-';
        symbolic += (d & 1) ? 'x' : '-';
    }
    std::string report = "Octal     " + octal;
    report += "\nSymbolic  " + symbolic;
    report += "\nCommand   chmod " + octal + " file\n\n";
    report += roleLine("Owner", digits[0]) + "\n";
    report += roleLine("Group", digits[1]) + "\n";
    report += roleLine("Others", digits[2]);
    return report;
}

}  // namespace quorvant
