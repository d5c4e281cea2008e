/*
 * Copies text through in one pass, replacing each reference it can resolve and leaving the others
 * as plain characters.
 */
#include "base/XmlEntities.hpp"

#include <cstdlib>

#include "base/Utf8.hpp"

namespace quorvant::xmlEntities {

std::string decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        auto semi = s.find(';', i);
        // The longest reference needed, &#x10FFFF;, has its semicolon 9 places on; the limit also
        // keeps a stray & from claiming distant text.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        std::string_view name = s.substr(i + 1, semi - i - 1);
        unsigned long code = 0;
        if (name == "amp")
            code = '&';
        else if (name == "lt")
            code = '<';
        else if (name == "gt")
            code = '>';
        else if (name == "quot")
            code = '"';
        else if (name == "apos")
            code = '\'';
        else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            code = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // strtoul stops at the first character it can't use, so anything left after the digits
            // marks the reference as malformed.
            if (digits.empty() || *end != '\0' || code == 0 || code > 0x10FFFF ||
                (code >= 0xD800 && code <= 0xDFFF)) {
                code = 0;
            }
        }
        if (code == 0) {
            out += s[i];
            continue;
        }
        utf8::append(out, code);
        // Resumes after the semicolon, so output isn't decoded again: &amp;lt; gives &lt;.
        i = semi;
    }
    return out;
}

}  // namespace quorvant::xmlEntities
