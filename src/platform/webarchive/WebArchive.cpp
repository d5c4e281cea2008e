/*
 * Parses the archive as a property list, steps from the root dictionary through the main resource
 * to its data node, and copies the page's bytes out as UTF-8. A missing node or one of the wrong
 * type on that path ends in no result. The declared text encoding then picks the conversion: the
 * Latin-1 labels widen each byte, and other or absent labels go through UTF-8 repair.
 */
#include "platform/webarchive/WebArchive.hpp"

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

#include "base/Strings.hpp"
#include "base/Utf8.hpp"

namespace quorvant::webarchive {

namespace {

// Frees a whole tree from its root; nodes from plist_dict_get_item belong to that tree and are not
// freed singly.
struct PlistFree {
    void operator()(plist_t p) const { plist_free(p); }
};
using Plist = std::unique_ptr<void, PlistFree>;

std::optional<std::string> stringAt(plist_t dict, const char* key) {
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(node, &value);
    if (!value) return std::nullopt;
    std::string out(value);
    // libplist hands out an allocated copy, so it is released once the string holds the text.
    std::free(value);
    return out;
}

// Latin-1 bytes as UTF-8: each byte is its own code point.
std::string fromLatin1(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            // Two-byte form: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> mainHtml(std::string_view bytes) {
    if (bytes.size() < 8 || bytes.size() > kMaxBytes) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // Owns the tree before the first check, so each return below frees it.
    Plist owner(root);
    if (!root || plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    plist_t main = plist_dict_get_item(root, "WebMainResource");
    if (!main || plist_get_node_type(main) != PLIST_DICT) return std::nullopt;
    plist_t data = plist_dict_get_item(main, "WebResourceData");
    if (!data || plist_get_node_type(data) != PLIST_DATA) return std::nullopt;
    char* raw = nullptr;
    std::uint64_t length = 0;
    plist_get_data_val(data, &raw, &length);
    if (!raw) return std::string();
    std::string html(raw, static_cast<std::size_t>(length));
    std::free(raw);
    const std::string encoding =
        asciiLower(stringAt(main, "WebResourceTextEncodingName").value_or(""));
    if (encoding == "iso-8859-1" || encoding == "latin1" || encoding == "windows-1252")
        return fromLatin1(html);
    return utf8::repair(html);
}

}  // namespace quorvant::webarchive
