/*
 * Builds the option table once and answers every question about launch arguments from it. Operand
 * counting looks the option up first, then applies the rule of its kind to the arguments that
 * follow.
 */
#include "app/links/LaunchOptions.hpp"

#include <algorithm>

#include "app/links/LaunchWindows.hpp"

namespace quorvant::links {

const std::vector<LaunchOption>& launchOptions() {
    // Built on the first call and never changed afterwards, so pointers from launchOption() stay
    // valid. Names are views, so each must refer to text that lives as long as the program.
    static const std::vector<LaunchOption> options = [] {
        std::vector<LaunchOption> listed{
            {"--drop", Operand::files, {}},
            {"--tool", Operand::text, {}},
            {"--input", Operand::text, {}},
            {"--toolbox", Operand::none, {}},
            {"--palette", Operand::none, {}},
            {"--clipboard", Operand::none, {}},
            {"--automation", Operand::none, {}},
            {"--scan", Operand::none, {}},
            {"--permissions", Operand::none, {}},
            {"--onboarding", Operand::choice, {"welcome", "modules", "permissions", "finish"}},
            {"--run", Operand::none, {}},
            {"--scroll-bottom", Operand::none, {}},
        };
        // The windows' own, each with a file it opens.
        for (const LaunchWindow& window : kLaunchWindows)
            if (!window.flag.empty()) listed.push_back({window.flag, Operand::file, {}});
        return listed;
    }();
    return options;
}

const LaunchOption* launchOption(std::string_view argument) {
    for (const auto& option : launchOptions()) {
        if (option.name == argument) return &option;
    }
    return nullptr;
}

bool isFlag(std::string_view argument) {
    // Shorter arguments are fine here, and a bare "--" counts as a flag.
    return argument.substr(0, 2) == "--";
}

std::size_t operandsAfter(const std::vector<std::string>& arguments, std::size_t at) {
    if (at >= arguments.size()) return 0;
    const LaunchOption* option = launchOption(arguments[at]);
    if (!option) return 0;
    const std::size_t next = at + 1;
    const bool hasNext = next < arguments.size();
    switch (option->operand) {
        case Operand::none:
            return 0;
        case Operand::text:
            // Even "--input --run" takes "--run" as its text.
            return hasNext ? 1 : 0;
        case Operand::choice:
            // A word outside the choices is left to be read as an argument of its own.
            return hasNext && std::find(option->choices.begin(), option->choices.end(),
                                        arguments[next]) != option->choices.end()
                       ? 1
                       : 0;
        case Operand::file:
            return hasNext && !isFlag(arguments[next]) ? 1 : 0;
        case Operand::files: {
            std::size_t n = 0;
            while (next + n < arguments.size() && !isFlag(arguments[next + n])) ++n;
            // "--drop a b --run" gives 2; "--drop --run" gives 0.
            return n;
        }
    }
    return 0;
}

}  // namespace quorvant::links
