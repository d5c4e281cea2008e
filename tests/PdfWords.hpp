// The words `pdftotext -bbox` reads on a page, with their boxes: how tests judge where a PDF's text
// stands without our own reader.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace quorvant::testing {

struct PdfWord {
    std::string text;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The words of `pdftotext -bbox`'s output, in its order.
inline std::vector<PdfWord> pdfWordsOf(const std::string& bboxOutput) {
    std::vector<PdfWord> found;
    std::istringstream in(bboxOutput);
    for (std::string line; std::getline(in, line);) {
        PdfWord w;
        if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">",
                        &w.left, &w.top, &w.right, &w.bottom) != 4)
            continue;
        const std::size_t open = line.find('>'), close = line.rfind("</word>");
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        w.text = line.substr(open + 1, close - open - 1);
        found.push_back(w);
    }
    return found;
}

}  // namespace quorvant::testing
