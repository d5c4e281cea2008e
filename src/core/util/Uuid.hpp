// Random (version 4) UUIDs and their canonical 8-4-4-4-12 text forms.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvant {

struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    static Uuid random();
    // Accepts the hyphenated form in either letter case.
    static std::optional<Uuid> parse(std::string_view text);
    std::string upper() const;
    std::string lower() const;

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;
};

}  // namespace quorvant
