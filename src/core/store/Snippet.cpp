/*
 * Matches typed text against abbreviations and fills the placeholders of an expansion. The typing
 * buffer is stored and cut in bytes but measured in grapheme clusters, so cluster views are turned
 * back into byte offsets by subtracting the buffer's start. Those views point into the buffer and
 * must be taken again after it changes. Rendering is separate and gets the clock and the clipboard
 * text from its caller.
 */
#include "core/store/Snippet.hpp"

#include <ctime>

#include "platform/locale/DateFormat.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// Steps past the inserted text, so replacing "a" with "aa" ends. `what` must not be empty: it
// would match at every step and the loop would never finish.
void replaceAll(std::string& text, std::string_view what, std::string_view with) {
    std::size_t at = 0;
    while ((at = text.find(what, at)) != std::string::npos) {
        text.replace(at, what.size(), with);
        at += with.size();
    }
}

std::string isoUtc(std::chrono::system_clock::time_point now) {
    // Floor rounds towards the past even before 1970: 0.9 seconds before the epoch becomes second
    // -1, not 0.
    const std::time_t t =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Null both for an absent key and for a value that is not text.
const std::string* stringMember(const Json& json, std::string_view key) {
    const Json* v = json.find(key);
    return v ? v->string() : nullptr;
}

// "\r\n" needs its own entry because it arrives as one grapheme cluster.
bool isLineBreak(std::string_view ch) {
    return ch == "\n" || ch == "\v" || ch == "\f" || ch == "\r" || ch == "\r\n" || ch == "\u0085" ||
           ch == "\u2028" || ch == "\u2029";
}

}  // namespace

Snippet::Snippet(std::string abbreviation, std::string expansion)
    : Snippet(Uuid::random(), std::move(abbreviation), std::move(expansion)) {}

Snippet::Snippet(Uuid id, std::string abbreviation, std::string expansion)
    : id(id), abbreviation(std::move(abbreviation)), expansion(std::move(expansion)) {}

// The ids are random, so the list is built once to keep them the same for the life of the process;
// another run gets different ones.
const std::vector<Snippet>& Snippet::defaults() {
    static const std::vector<Snippet> list = {
        Snippet(";date", "{date}"),    Snippet(";time", "{time}"),
        Snippet(";now", "{datetime}"), Snippet(";shrug", "\u00AF\\_(\u30C4)_/\u00AF"),
        Snippet(";cb", "{clipboard}"),
    };
    return list;
}

std::string Snippet::render(const std::string& text, std::chrono::system_clock::time_point now,
                            const std::string& clipboard) {
    // Without a brace there is nothing to fill, and the date formatting below is skipped.
    if (text.find('{') == std::string::npos) return text;
    using Style = DateFormat::Style;
    const double seconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    std::string out = text;
    replaceAll(out, "{date}", DateFormat::formatStyled(seconds, Style::medium, Style::none));
    replaceAll(out, "{time}", DateFormat::formatStyled(seconds, Style::none, Style::shortStyle));
    replaceAll(out, "{datetime}",
               DateFormat::formatStyled(seconds, Style::medium, Style::shortStyle));
    replaceAll(out, "{iso}", isoUtc(now));
    // Goes in after the date passes, so a "{date}" within the clipboard text stays as it is.
    replaceAll(out, "{clipboard}", clipboard);
    // An id is made only when asked for, and every {uuid} in one text gets the same one.
    if (out.find("{uuid}") != std::string::npos) replaceAll(out, "{uuid}", Uuid::random().lower());
    return out;
}

std::optional<Snippet> Snippet::fromJson(const Json& json) {
    const std::string* id = stringMember(json, "id");
    const std::string* abbreviation = stringMember(json, "abbreviation");
    const std::string* expansion = stringMember(json, "expansion");
    // Empty strings pass; ExpanderBuffer::type skips a snippet with an empty abbreviation.
    if (!id || !abbreviation || !expansion) return std::nullopt;
    auto uuid = Uuid::parse(*id);
    if (!uuid) return std::nullopt;
    return Snippet(*uuid, *abbreviation, *expansion);
}

Json Snippet::toJson() const {
    return Json(
        Json::Object{{"abbreviation", abbreviation}, {"expansion", expansion}, {"id", id.upper()}});
}

std::optional<Snippet> ExpanderBuffer::type(const std::string& characters,
                                            const std::vector<Snippet>& snippets) {
    for (auto ch : unicode::graphemes(characters)) {
        if (ch == "\x7F" || ch == "\b") {
            // Cuts at the start of the last cluster, so an "e" with a combining accent goes in one
            // step and no partial UTF-8 sequence is left.
            auto chars = unicode::graphemes(text_);
            if (!chars.empty())
                text_.resize(static_cast<std::size_t>(chars.back().data() - text_.data()));
        } else if (isLineBreak(ch)) {
            // No abbreviation can match across a line break.
            text_.clear();
        } else {
            // Appending to the text (not to a list) lets a combining mark join the character before
            // it.
            text_ += ch;
        }
    }
    auto chars = unicode::graphemes(text_);
    if (chars.size() > kCapacity) {
        // With 70 clusters held, the text is cut to start at chars[6], leaving 64. Erasing shifts
        // the bytes, hence the fresh split afterwards.
        text_.erase(
            0, static_cast<std::size_t>(chars[chars.size() - kCapacity].data() - text_.data()));
        chars = unicode::graphemes(text_);
    }
    const Snippet* winner = nullptr;
    std::size_t winnerLength = 0;
    for (const Snippet& s : snippets) {
        if (s.abbreviation.empty()) continue;
        const std::size_t n = unicode::graphemes(s.abbreviation).size();
        // The first test keeps the index below in range. The second lets the longest match win,
        // and the earlier snippet on a tie: after ";;d", the abbreviation ";;d" beats ";d" in
        // either list order.
        if (n > chars.size() || n <= winnerLength) continue;
        const auto tailStart =
            static_cast<std::size_t>(chars[chars.size() - n].data() - text_.data());
        // Normalised so that "é" as one code point matches "e" plus a combining accent.
        if (unicode::nfc(std::string_view(text_).substr(tailStart)) ==
            unicode::nfc(s.abbreviation)) {
            winner = &s;
            winnerLength = n;
        }
    }
    if (!winner) return std::nullopt;
    // Starts afresh, so the characters just matched cannot count towards another match.
    text_.clear();
    return *winner;
}

}  // namespace quorvant
