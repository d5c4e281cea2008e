// The slug of a text for other families (the sprite sheet's CSS class names), without reaching
// the slug tool itself.
#pragma once

#include <string>

namespace quorvant {

// What the slug tool makes of `text` in mode "dash": lower-case Latin words joined by "-".
std::string dashSlug(const std::string& text);

}  // namespace quorvant
