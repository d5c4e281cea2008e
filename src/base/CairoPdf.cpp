#include "base/CairoPdf.hpp"

#include <cctype>
#include <set>
#include <string_view>

namespace quorvant::cairopdf {

namespace {

bool delimiter(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '<' || c == '>' ||
           c == '[' || c == ']' || c == '(' || c == ')' || c == '{' || c == '}' || c == '%';
}

// Past the dictionary that opens at `at` ("<<"), the ones inside it counted; npos when it never
// closes.
std::size_t pastDictionary(const std::string& pdf, std::size_t at) {
    int depth = 0;
    for (std::size_t i = at; i + 1 < pdf.size(); ++i) {
        if (pdf[i] == '<' && pdf[i + 1] == '<') {
            ++depth;
            ++i;
        } else if (pdf[i] == '>' && pdf[i + 1] == '>') {
            if (--depth == 0) return i + 2;
            ++i;
        } else if (pdf[i] == '(' || pdf[i] == 's') {
            // No strings or streams in the resources cairo writes: a dictionary that seems to
            // hold one is left alone.
            if (pdf[i] == '(' || pdf.compare(i, 6, "stream") == 0) return std::string::npos;
        }
    }
    return std::string::npos;
}

// Blanks out the entries of the dictionary [open, close) whose key came before.
void blankRepeats(std::string& pdf, std::size_t open, std::size_t close) {
    std::set<std::string> seen;
    std::size_t i = open + 2;
    const std::size_t end = close - 2;
    while (i < end) {
        while (i < end && std::isspace(static_cast<unsigned char>(pdf[i]))) ++i;
        if (i >= end || pdf[i] != '/') return;
        const std::size_t entry = i;
        std::size_t k = i + 1;
        while (k < end && !delimiter(pdf[k])) ++k;
        const std::string key = pdf.substr(i, k - i);
        while (k < end && std::isspace(static_cast<unsigned char>(pdf[k]))) ++k;
        // The value: a dictionary, an array, a name, or tokens up to the next key (a reference).
        std::size_t valueEnd = k;
        if (pdf.compare(k, 2, "<<") == 0) {
            valueEnd = pastDictionary(pdf, k);
            if (valueEnd == std::string::npos || valueEnd > end) return;
        } else if (k < end && pdf[k] == '[') {
            valueEnd = pdf.find(']', k);
            if (valueEnd == std::string::npos || valueEnd >= end) return;
            ++valueEnd;
        } else if (k < end && pdf[k] == '/') {
            valueEnd = k + 1;
            while (valueEnd < end && !delimiter(pdf[valueEnd])) ++valueEnd;
        } else {
            while (valueEnd < end && pdf[valueEnd] != '/') ++valueEnd;
        }
        if (!seen.insert(key).second)
            for (std::size_t b = entry; b < valueEnd; ++b)
                if (pdf[b] != '\n' && pdf[b] != '\r') pdf[b] = ' ';
        i = valueEnd;
    }
}

}  // namespace

std::string withNamesOnce(std::string pdf) {
    static constexpr std::string_view kKinds[] = {"/XObject", "/Font",    "/ExtGState",
                                                  "/Pattern", "/Shading", "/ColorSpace"};
    for (const std::string_view kind : kKinds)
        for (std::size_t at = pdf.find(kind); at != std::string::npos;
             at = pdf.find(kind, at + kind.size())) {
            std::size_t open = at + kind.size();
            if (open < pdf.size() && !delimiter(pdf[open])) continue;
            while (open < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[open]))) ++open;
            if (pdf.compare(open, 2, "<<") != 0) continue;
            const std::size_t close = pastDictionary(pdf, open);
            if (close != std::string::npos) blankRepeats(pdf, open, close);
        }
    return pdf;
}

}  // namespace quorvant::cairopdf
