// quorvant: Markdown rendering of arbitrary documents. Besides crashes, it stops on a link or
// image whose address could leave its attribute or run as script.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/text/Markdown.hpp"

namespace {

bool isScript(const std::string& value) {
    std::string lower;
    for (char c : value) {
        if (static_cast<unsigned char>(c) > 0x20)
            lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return lower.rfind("javascript:", 0) == 0 || lower.rfind("vbscript:", 0) == 0;
}

// The value that starts at `begin` ends at the next quotation mark; what follows must be what
// the renderer writes after it, else a quotation mark from the input closed it early.
// Addresses (href, src) must not run script; alternative text is only text.
std::size_t attributeEnd(const std::string& html, std::size_t begin, const char* follows,
                         bool address) {
    std::size_t end = html.find('"', begin);
    if (end == std::string::npos ||
        html.compare(end + 1, std::char_traits<char>::length(follows), follows) != 0)
        std::abort();
    if (address && isScript(html.substr(begin, end - begin))) std::abort();
    return end;
}

void checkAttributes(const std::string& html) {
    const std::string link = "<a href=\"", image = "<img src=\"";
    for (std::size_t at = html.find(link); at != std::string::npos; at = html.find(link, at + 1))
        attributeEnd(html, at + link.size(), ">", true);
    for (std::size_t at = html.find(image); at != std::string::npos;
         at = html.find(image, at + 1)) {
        std::size_t end = attributeEnd(html, at + image.size(), " alt=\"", true);
        attributeEnd(html, end + 7, ">", false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkAttributes(quorvant::Markdown::html(text));
    quorvant::Markdown::inlineText(text);
    return 0;
}
