/*
 * Runs a fresh slug tool in dash mode without parameters.
 */
#include "tools/text/Slug.hpp"

#include "tools/text/SlugTool.hpp"

namespace quorvant {

std::string dashSlug(const std::string& text) {
    return SlugTool().run(text, "dash", Params{});
}

}  // namespace quorvant
