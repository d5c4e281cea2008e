/*
 * Finds its way through a PDF by searching its text rather than parsing it, and changes it only by
 * appending. The trailer is read first: its root leads to the catalogue, that to the page tree,
 * and its size and table position go into the update. Bytes already written keep their offsets, so
 * the older table stays true and the new one lists just the objects added.
 */
#include <cstdio>
#include <regex>

#include "platform/document/WrittenPdf.hpp"

namespace quorvant::document::written {

// Searching from the end finds the newest copy after an update. The newline before the number
// keeps 12 from matching inside 112.
std::optional<std::string> objectBody(const std::string& pdf, int number) {
    const std::string head = "\n" + std::to_string(number) + " 0 obj";
    std::size_t at = pdf.rfind(head);
    if (at == std::string::npos) return std::nullopt;
    at += head.size();
    const std::size_t end = pdf.find("endobj", at);
    if (end == std::string::npos) return std::nullopt;
    return pdf.substr(at, end - at);
}

std::optional<int> reference(const std::string& text, const std::string& key) {
    std::smatch m;
    const std::regex pattern(key + R"(\s+(\d+)\s+0\s+R)");
    if (!std::regex_search(text, m, pattern)) return std::nullopt;
    return std::stoi(m[1]);
}

std::optional<Trailer> trailer(const std::string& pdf) {
    const std::size_t at = pdf.rfind("trailer");
    if (at == std::string::npos) return std::nullopt;
    // The text runs to the file's end, so it takes in the startxref that follows the trailer's
    // dictionary.
    const std::string text = pdf.substr(at);
    Trailer t;
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(R"(/Size\s+(\d+))"))) return std::nullopt;
    t.size = std::stoi(m[1]);
    if (!std::regex_search(text, m, std::regex(R"(startxref\s+(\d+))"))) return std::nullopt;
    t.previous = m[1];
    const std::optional<int> root = reference(text, "/Root");
    if (!root) return std::nullopt;
    t.root = *root;
    t.info = reference(text, "/Info");
    return t;
}

std::vector<int> pages(const std::string& pdf, const Trailer& trailer) {
    const std::optional<std::string> catalogue = objectBody(pdf, trailer.root);
    const std::optional<int> pagesAt = catalogue ? reference(*catalogue, "/Pages") : std::nullopt;
    const std::optional<std::string> tree = pagesAt ? objectBody(pdf, *pagesAt) : std::nullopt;
    if (!tree) return {};
    const std::size_t kids = tree->find("/Kids");
    // A failed find hands npos to the next one, which fails too, so one check afterwards covers
    // all three.
    const std::size_t open = tree->find('[', kids), close = tree->find(']', open);
    if (kids == std::string::npos || open == std::string::npos || close == std::string::npos)
        return {};
    std::vector<int> out;
    const std::string list = tree->substr(open + 1, close - open - 1);
    const std::regex kid(R"((\d+)\s+0\s+R)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), kid);
         it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

std::string withUpdate(std::string pdf, const Trailer& trailer, int size,
                       const std::vector<std::pair<int, std::string>>& objects) {
    if (objects.empty()) return pdf;
    // Each object must start on a line of its own, or objectBody wouldn't find it.
    if (pdf.back() != '\n') pdf += '\n';
    std::string update;
    std::vector<std::pair<int, std::size_t>> offsets;
    for (const auto& [n, body] : objects) {
        // Taken before the object is added: after 1000 bytes of PDF the first stands at 1000 and,
        // if it takes 80, the next at 1080.
        offsets.emplace_back(n, pdf.size() + update.size());
        update += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    std::string table = "xref\n";
    for (const auto& [n, at] : offsets) {
        char line[32];
        // A table entry must be exactly 20 bytes, hence the ten padded digits and the space before
        // the newline.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", at);
        // Each object gets a section of its own, so the numbers needn't be consecutive or sorted.
        table += std::to_string(n) + " 1\n" + line;
    }
    const std::size_t tableAt = pdf.size() + update.size();
    // /Prev points to the older table, where readers find the objects this update doesn't list.
    update += table + "trailer\n<< /Size " + std::to_string(size) + " /Root " +
              std::to_string(trailer.root) + " 0 R" +
              (trailer.info ? " /Info " + std::to_string(*trailer.info) + " 0 R" : std::string()) +
              " /Prev " + trailer.previous + " >>\nstartxref\n" + std::to_string(tableAt) +
              "\n%%EOF\n";
    return pdf + update;
}

}  // namespace quorvant::document::written
