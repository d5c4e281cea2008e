// Slugs: transliterate to Latin, fold away case, accents and width, keep a-z and 0-9.
#include "tools/text/SlugTool.hpp"

#include "platform/unicode/Transform.hpp"
#include "tools/text/Lines.hpp"

namespace quorvant {

namespace {

ToolDeclaration slugDeclaration() {
    return {.id = SlugTool::kId,
            .title = "Slug",
            .symbol = "link",
            .category = ToolCategory::text,
            .summary = "Turn a title into a URL-safe slug.",
            .keywords = {"url", "permalink", "seo"},
            .modes = {{"dash", "Dashes"}, {"underscore", "Underscores"}},
            .sample = "10 Tips for Faster Computer Workflows (2026 Edition)!"};
}

bool isSlugChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Builds the slugs line by line from folded text that arrives in pieces: one slug for every
// line that is not empty, joined by line feeds.
class Slugger {
  public:
    explicit Slugger(char separator) : separator_(separator) {}

    // A piece of a line; `endsLine` when a line break followed it.
    void feed(std::string_view piece, bool endsLine) {
        if (!piece.empty() && !lineHasText_) {
            lineHasText_ = true;
            if (slugs_++ > 0) out_ += '\n';
        }
        for (char c : piece) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
            if (c == '&') {
                for (char a : std::string_view(" and ")) put(a);
            } else {
                put(c);
            }
        }
        if (endsLine) lineHasText_ = slugStarted_ = pendingSeparator_ = false;
    }

    std::string finish() { return std::move(out_); }

  private:
    void put(char c) {
        if (isSlugChar(c)) {
            // Separators only ever stand between kept characters, never at either end.
            if (pendingSeparator_ && slugStarted_) out_.push_back(separator_);
            pendingSeparator_ = false;
            slugStarted_ = true;
            out_.push_back(c);
        } else {
            pendingSeparator_ = true;
        }
    }

    char separator_;
    std::string out_;
    std::size_t slugs_ = 0;
    bool lineHasText_ = false;
    bool slugStarted_ = false;
    bool pendingSeparator_ = false;
};

// Transliteration rules look at the characters around the one they change, so the text is only
// cut inside a long stretch of plain ASCII, with a margin of it on either side of the cut.
constexpr std::size_t kPiece = 1 << 16;
constexpr std::size_t kMargin = 16;

std::size_t pieceEnd(std::string_view text, std::size_t start) {
    std::size_t run = 0;
    for (std::size_t j = std::min(text.size(), start + kPiece); j < text.size(); ++j) {
        const auto c = static_cast<unsigned char>(text[j]);
        run = c >= 0x20 && c < 0x7F ? run + 1 : 0;
        if (run == 2 * kMargin) return j + 1 - kMargin;
    }
    return text.size();
}

}  // namespace

SlugTool::SlugTool() : TextTool(slugDeclaration()) {}

std::string SlugTool::run(const std::string& text, const std::string& mode, const Params&) const {
    const char separator = mode == "underscore" ? '_' : '-';
    // A long text is transliterated and folded a piece at a time, so that only the result and
    // one piece are held beside it.
    Slugger slugger(separator);
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = pieceEnd(text, start);
        const std::string_view piece = std::string_view(text).substr(start, end - start);
        std::optional<std::string> latin = unicode::toLatin(piece);
        const std::string folded = latin ? unicode::fold(*latin) : std::string(piece);
        const std::vector<std::string_view> lines = text::splitLines(folded);
        for (std::size_t i = 0; i < lines.size(); ++i) slugger.feed(lines[i], i + 1 < lines.size());
        start = end;
    }
    return slugger.finish();
}

}  // namespace quorvant
