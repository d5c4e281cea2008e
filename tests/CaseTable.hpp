// Tables of test cases: each row is checked in turn, and every failure inside a row names the row
// (its `name` member, or what the table's naming function gives) and its place in the table, so
// checks need not repeat the row's input after each assertion.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace quorvant::testing {

namespace detail {

// Text is quoted and escaped, so a failing row with line feeds or spaces reads unambiguously.
template <typename T>
std::string describeRow(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return ::testing::PrintToString(std::string(std::string_view(value)));
    } else {
        return ::testing::PrintToString(value);
    }
}

}  // namespace detail

// Runs `check(row)` for every row; `nameOf` gives what names a row in failures (a member pointer
// such as `&Case::input`, or any function of the row).
template <typename Rows, typename NameOf, typename Check>
void forEachCase(const Rows& rows, NameOf&& nameOf, Check&& check) {
    std::size_t index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE("case " + std::to_string(index++) + ": " +
                     detail::describeRow(std::invoke(nameOf, row)));
        check(row);
    }
}

// Runs `check(row)` for every row of a table whose rows carry a `name`.
template <typename Rows, typename Check>
void forEachCase(const Rows& rows, Check&& check) {
    forEachCase(
        rows, [](const auto& row) -> const auto& { return row.name; }, check);
}

// Names a row of a tool's table by its `mode` and `input`, the pair most tables vary.
inline constexpr auto modeAndInput = [](const auto& row) {
    return std::string(row.mode) + ": " + std::string(row.input);
};

}  // namespace quorvant::testing
