/*
 * Measures one text in two ways and prints it against a table of limits, then adds an SMS line.
 * The plain measure counts graphemes; the other gives links a fixed cost and weighs the remaining
 * characters. Both are taken once, before the table is walked, and each row picks the one it
 * needs. A text over a limit is reported and never cut or refused.
 */
#include "tools/social/CharacterLimits.hpp"

#include <string>

#include "core/util/LinkDetector.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

CharacterLimits::CharacterLimits()
    : TextTool(
          {.id = CharacterLimits::kId,
           .title = "Character counter",
           .symbol = "ruler",
           .layouts = {{.kind = ResultLayout::Kind::limitBars}},
           .category = ToolCategory::social,
           .summary = "Live length against X, Threads, Instagram, LinkedIn, TikTok, YouTube, "
                      "SEO and SMS limits.",
           .keywords = {"twitter", "x", "tweet length", "instagram caption", "linkedin", "tiktok",
                        "youtube", "meta description", "seo title", "sms"},
           .modes = {{"limits", "Limits"}},
           .sample =
               "Launching Quorvant today — 140 computer tools in one menu bar app. Everything runs "
               "locally. #mac "
               "#productivity"}) {}

namespace {

// Gives 1 to the listed ranges and 2 to everything else. So U+00E9 (é) and U+2014 (em dash) weigh
// 1, while U+4E2D (a CJK character) and U+1F600 (an emoji) weigh 2.
int weight(char32_t c) {
    const bool narrow = c <= 0x10FF || (c >= 0x2000 && c <= 0x200D) ||
                        (c >= 0x2010 && c <= 0x201F) || (c >= 0x2032 && c <= 0x2037);
    return narrow ? 1 : 2;
}

std::string padLeft(std::string s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

std::int64_t CharacterLimits::xLength(std::string_view text) {
    // Each link counts 23 and leaves the text where it was found, so the rest is weighed
    // character by character. One pass, whatever the number of links.
    std::string rest;
    rest.reserve(text.size());
    std::int64_t length = 0;
    std::size_t from = 0;
    // The slices between links rely on links in text order that don't overlap. With one link
    // between "see " and " now", the result is 23 + 4 + 4 = 31, however long the link is.
    for (const auto& link : links::find(text)) {
        length += 23;
        rest.append(text.substr(from, link.begin - from));
        from = link.end;
    }
    rest.append(text.substr(from));
    // The first scalar alone sets a grapheme's weight, so a thumbs-up with a skin tone adds 2, not
    // 4.
    unicode::forEachGrapheme(
        rest, [&](std::string_view ch) { length += weight(unicode::firstScalar(ch)); });
    return length;
}

std::string CharacterLimits::run(const std::string& text, const std::string&, const Params&) const {
    const auto count = static_cast<std::int64_t>(unicode::graphemeCount(text));
    const std::int64_t x = xLength(text);

    struct Row {
        const char* label;
        bool xCount;
        std::int64_t limit;
    };
    constexpr Row rows[] = {{"X post", true, 280},
                            {"X premium", true, 25000},
                            {"Threads", false, 500},
                            {"Bluesky", false, 300},
                            {"Mastodon", false, 500},
                            {"Instagram caption", false, 2200},
                            {"Instagram bio", false, 150},
                            {"LinkedIn post", false, 3000},
                            {"LinkedIn headline", false, 220},
                            {"TikTok caption", false, 4000},
                            {"YouTube title", false, 100},
                            {"YouTube description", false, 5000},
                            {"SEO title", false, 60},
                            {"Meta description", false, 160}};
    std::string out;
    for (const auto& row : rows) {
        const std::int64_t used = row.xCount ? x : count;
        // Exactly at the limit still fits: 280 of 280 gives "0 left", and 281 gives "1 over".
        const std::int64_t left = row.limit - used;
        std::string label = row.label;
        // Resizing pads a short label but would cut one longer than 20 bytes. The longest here,
        // "YouTube description", has 19.
        label.resize(20, ' ');
        out += label + " " + padLeft(std::to_string(used), 6) + " / " + std::to_string(row.limit) +
               "  " +
               (left >= 0 ? std::to_string(left) + " left" : std::to_string(-left) + " over") +
               "\n";
    }

    const bool gsm = unicode::isAscii(text);
    std::int64_t segments = 0;
    if (count > 0) {
        const std::int64_t single = gsm ? 160 : 70;
        const std::int64_t part = gsm ? 153 : 67;
        // A text that fits one message gets the larger size; beyond it each part holds less, and
        // the division rounds up. For ASCII, 160 gives 1, 161 gives (161 + 152) / 153 = 2, and 307
        // gives 3. Empty text stays at 0 messages.
        segments = count <= single ? 1 : (count + part - 1) / part;
    }
    out += "\nSMS                  " + std::to_string(count) + " chars · " +
           std::to_string(segments) + " message" + (segments == 1 ? "" : "s") + " (" +
           (gsm ? "GSM" : "Unicode") + ")";
    return out;
}

}  // namespace quorvant
