// The desktop program's launch options in one table: which of them take a value and what kind.
// Read by the executable before it hands a launch over to the running program (to know which
// arguments are paths) and by the program itself (to know which arguments are opened items).
// Plain C++, no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvant::links {

enum class Operand {
    none,    // a switch alone: "--toolbox"
    text,    // the next argument whatever it is: "--tool case", "--input hi"
    choice,  // the next argument when it is one of `choices`: "--onboarding permissions"
    file,    // the next argument when it doesn't begin with "--": "--annotate shot.png"
    files,   // every argument up to the next one beginning with "--": "--drop a b"
};

struct LaunchOption {
    std::string_view name;
    Operand operand = Operand::none;
    std::vector<std::string_view> choices;
};

const std::vector<LaunchOption>& launchOptions();

// The option named exactly `argument`; nothing for an item or an unknown flag.
const LaunchOption* launchOption(std::string_view argument);

// True for an argument beginning with "--".
bool isFlag(std::string_view argument);

// How many of the arguments after `at` belong to the option at `at` as its value or values;
// 0 when `arguments[at]` is no option or takes none there.
std::size_t operandsAfter(const std::vector<std::string>& arguments, std::size_t at);

}  // namespace quorvant::links
