/*
 * Scans XML by position, without building a tree or checking that it is well formed. pastElement
 * and textOf step through the text with nextTag, each time from the end of the tag before, while
 * attribute reads a value out of the attribute text nextTag cut off and points converts a length
 * with a unit. No state is kept between calls, so a tag's offsets mean something only for the xml
 * they came from.
 */
#include "tools/pdf/XmlText.hpp"

#include <cctype>
#include <stdexcept>

#include "base/Strings.hpp"
#include "base/XmlEntities.hpp"

namespace quorvant::xmltext {

std::optional<Tag> nextTag(std::string_view xml, std::size_t from) {
    for (std::size_t i = xml.find('<', from); i != std::string_view::npos; i = xml.find('<', i)) {
        // Comments and CDATA are stepped over whole, because a '<' inside them starts no tag. One
        // that never closes ends the search.
        if (xml.substr(i, 4) == "<!--") {
            const std::size_t end = xml.find("-->", i);
            if (end == std::string_view::npos) return std::nullopt;
            i = end + 3;
            continue;
        }
        if (xml.substr(i, 9) == "<![CDATA[") {
            const std::size_t end = xml.find("]]>", i);
            if (end == std::string_view::npos) return std::nullopt;
            i = end + 3;
            continue;
        }
        // A quoted attribute value may hold '>'.
        std::size_t end = i + 1;
        // Holds the quote that opened the value, so the other kind of quote may appear inside it.
        char quote = 0;
        for (; end < xml.size(); ++end) {
            if (quote) {
                if (xml[end] == quote) quote = 0;
            } else if (xml[end] == '"' || xml[end] == '\'') {
                quote = xml[end];
            } else if (xml[end] == '>') {
                break;
            }
        }
        if (end >= xml.size()) return std::nullopt;
        std::string_view inside = xml.substr(i + 1, end - i - 1);
        // Skips "<>", "<?xml ...?>" and "<!...>" declarations, which are not element tags.
        if (inside.empty() || inside[0] == '?' || inside[0] == '!') {
            i = end + 1;
            continue;
        }
        Tag tag;
        tag.begin = i;
        tag.end = end + 1;
        if (inside[0] == '/') {
            tag.closing = true;
            inside.remove_prefix(1);
        }
        if (!inside.empty() && inside.back() == '/') {
            tag.empty = true;
            inside.remove_suffix(1);
        }
        const std::size_t space = inside.find_first_of(" \t\r\n");
        tag.name = inside.substr(0, space);
        // The leading whitespace stays, since attribute accepts a name only after whitespace.
        if (space != std::string_view::npos) tag.attributes = inside.substr(space);
        return tag;
    }
    return std::nullopt;
}

// Counts from the opening tag itself, so nested elements of the same name balance: in
// <a><a></a></a> the depth goes 1, 2, 1, 0. An element left unclosed runs to the end of the text.
std::size_t pastElement(std::string_view xml, const Tag& open) {
    if (open.empty || open.closing) return open.end;
    int depth = 0;
    for (std::optional<Tag> tag = nextTag(xml, open.begin); tag; tag = nextTag(xml, tag->end)) {
        if (tag->name != open.name || tag->empty) continue;
        depth += tag->closing ? -1 : 1;
        if (depth == 0) return tag->end;
    }
    return xml.size();
}

std::optional<std::string> attribute(std::string_view attributes, std::string_view name) {
    for (std::size_t at = attributes.find(name); at != std::string_view::npos;
         at = attributes.find(name, at + 1)) {
        // Rejects a match inside a longer or prefixed name, such as "id" in "x:id". The '=' test
        // below rejects "id" in "id2".
        if (at == 0 || !std::isspace(static_cast<unsigned char>(attributes[at - 1]))) continue;
        std::size_t p = at + name.size();
        while (p < attributes.size() && std::isspace(static_cast<unsigned char>(attributes[p])))
            ++p;
        if (p >= attributes.size() || attributes[p] != '=') continue;
        ++p;
        while (p < attributes.size() && std::isspace(static_cast<unsigned char>(attributes[p])))
            ++p;
        if (p >= attributes.size() || (attributes[p] != '"' && attributes[p] != '\'')) continue;
        const std::size_t close = attributes.find(attributes[p], p + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return std::string(attributes.substr(p + 1, close - p - 1));
    }
    return std::nullopt;
}

std::string textOf(std::string_view xml, std::size_t from, std::size_t to) {
    std::string text;
    std::size_t done = from;
    for (std::optional<Tag> tag = nextTag(xml, from); tag && tag->begin < to;
         tag = nextTag(xml, tag->end)) {
        text.append(xml.substr(done, tag->begin - done));
        done = tag->end;
    }
    // Adds the text after the last tag. A tag that straddles the end leaves done past it, and the
    // test keeps the subtraction from wrapping.
    if (done < to) text.append(xml.substr(done, to - done));
    return xmlEntities::decode(text);
}

std::optional<double> points(std::string_view length) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(std::string(length), &used);
    } catch (const std::logic_error&) {
        return std::nullopt;
    }
    // The unit must follow the number directly: "12pt" works, while "12 pt" and a bare "12" give
    // nothing.
    const std::string unit = asciiLower(length.substr(used));
    if (unit == "pt") return value;
    // An inch is 72 points or 2.54 cm, so "2.54cm" gives 72.
    if (unit == "cm") return value * 72 / 2.54;
    if (unit == "mm") return value * 72 / 25.4;
    if (unit == "in" || unit == "inch") return value * 72;
    if (unit == "pc") return value * 12;
    if (unit == "px") return value * 0.75;
    return std::nullopt;
}

}  // namespace quorvant::xmltext
