// The case tool: its modes, and lowercase and UPPERCASE read a block at a time. The conversions
// themselves are in CaseConversion.cpp.
#include "tools/text/CaseConverter.hpp"

#include <cstring>
#include <vector>

#include "core/tool/TextPieces.hpp"
#include "core/tool/TextRunStop.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/text/CaseConversion.hpp"

namespace quorvant {

namespace {

ToolDeclaration caseDeclaration() {
    return {.id = CaseConverter::kId,
            .title = "Case",
            .symbol = "textformat",
            .category = ToolCategory::text,
            .summary = "Convert text between 14 letter cases.",
            .keywords = {"convert", "camel", "snake", "kebab", "upper", "lower", "title"},
            .modes = {{"lower", "lowercase"},
                      {"upper", "UPPERCASE"},
                      {"title", "Title Case"},
                      {"sentence", "Sentence case"},
                      {"camel", "camelCase"},
                      {"pascal", "PascalCase"},
                      {"snake", "snake_case"},
                      {"constant", "CONSTANT_CASE"},
                      {"kebab", "kebab-case"},
                      {"train", "Train-Case"},
                      {"dot", "dot.case"},
                      {"path", "path/case"},
                      {"alternating", "aLtErNaTiNg"},
                      {"inverse", "iNVERSE"}},
            .sample = "the quick brown fox jumps over the lazy dog"};
}

}  // namespace

CaseConverter::CaseConverter() : TextTool(caseDeclaration()) {}

bool CaseConverter::readsStream(const std::string& mode) const {
    return mode == "lower" || mode == "upper";
}

std::string CaseConverter::runStream(TextStream& text, const std::string& mode,
                                     const Params& params) const {
    if (!readsStream(mode)) return TextTool::runStream(text, mode, params);
    const bool upper = mode == "upper";
    TextPieces out;
    auto map = [&](std::string_view lines) {
        if (!unicode::isAscii(lines)) {
            out.append(upper ? unicode::toUpper(lines) : unicode::toLower(lines));
            return;
        }
        char* o = out.room(lines.size());
        const char from = upper ? 'a' : 'A';
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const char c = lines[i];
            o[i] = static_cast<char>(c ^ (static_cast<unsigned char>(c - from) < 26 ? 0x20 : 0));
        }
        out.commit(lines.size());
    };
    // No case mapping looks across a line feed, so each block is mapped up to its last one and
    // the rest waits for the next block.
    std::vector<char> block(std::size_t{1} << 20);
    std::size_t carried = 0;
    while (const std::size_t n = text.read(block.data() + carried, block.size() - carried)) {
        textrun::checkStopped();
        // The carried part holds no line feed, so only the fresh bytes are searched: a long line
        // arriving in small reads costs linear time, not quadratic.
        const std::string_view have(block.data(), carried + n);
        const std::size_t lf = have.substr(carried).rfind('\n');
        const std::size_t done = lf == std::string_view::npos ? 0 : carried + lf + 1;
        map(have.substr(0, done));
        carried = have.size() - done;
        std::memmove(block.data(), block.data() + done, carried);
        if (carried == block.size()) block.resize(2 * block.size());
    }
    map({block.data(), carried});
    return out.take();
}

std::string CaseConverter::run(const std::string& text, const std::string& mode,
                               const Params&) const {
    return convertCase(text, mode);
}

}  // namespace quorvant
