// The page a web archive holds: its main resource, a property list (binary or XML) with the
// page's bytes and their text encoding. Reads bytes only; nothing is fetched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvant::webarchive {

// Archives larger than this are not read.
inline constexpr std::size_t kMaxBytes = std::size_t{32} << 20;

// The main resource's HTML as UTF-8 (invalid sequences repaired); none when the bytes are no web
// archive or it has no main resource.
std::optional<std::string> mainHtml(std::string_view bytes);

}  // namespace quorvant::webarchive
