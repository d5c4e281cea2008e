/*
 * Turns Markdown text into a PDF resume or cover letter, or lists its weak points as text. perform
 * picks the text (the built-in template when the input is blank), and check answers from that text
 * alone. The other modes turn it into HTML, join it with a style sheet, draw the pages and write
 * the file last. The helpers at the top split lines and decode characters for the check and for
 * the file name. The patterns and the phrase list are built on first use and then shared by all
 * later runs.
 */
#include "tools/business/ResumeTool.hpp"

#include <algorithm>

#include "base/Strings.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/document/Document.hpp"
#include "platform/regex/Regex.hpp"
#include "tools/business/BusinessWriting.hpp"
#include "tools/business/PdfOutput.hpp"
#include "tools/text/Markdown.hpp"
#include "tools/utility/ReportText.hpp"

namespace quorvant {

namespace {

ModeSet only(std::initializer_list<std::string> modes) {
    return std::set<std::string>(modes);
}

// The views point into `text`, which must outlive them. "\r" and "\n" each end a line, so "a\r\nb"
// gives "a", "" and "b"; callers here are not disturbed by the extra empty line. An empty text
// gives one empty line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // Runs one step past the last character so that a final line without a line break is still
    // added.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return lines;
}

// Decodes the code point at `i` and moves past it; a stray byte reads as itself.
char32_t next(std::string_view s, std::size_t& i) {
    const unsigned char lead = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes the character takes. Bytes 0x80 to 0xBF can't start one
    // and are taken alone.
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    // A character cut off by the end of the text is read as its lead byte alone, so the loop below
    // never reads past the end.
    if (i + length > s.size()) length = 1;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9 that is 3, then 3 * 64 + 0x29 = 0xE9, which is "é".
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += length;
    return c;
}

bool isWhiteSpace(char32_t c) {
    // The no-break space 0xA0 counts as a space and parts two words; the zero-width space 0x200B
    // is not listed and parts nothing.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// Counts the steps from space to non-space, so runs of spaces add nothing. A lone dash is a word
// too: "- Ran 30" counts as three.
std::size_t wordCount(std::string_view text) {
    std::size_t words = 0, i = 0;
    bool inWord = false;
    while (i < text.size()) {
        const bool space = isWhiteSpace(next(text, i));
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

const regex::Regex& digit() {
    static const regex::Regex pattern("\\d");
    return pattern;
}

// An address somewhere in the text: a character of the name, "@", a domain word, a dot and
// one more character. Each try reads at most two characters unless an "@" follows, and the
// domain word is read once without giving back (a dot can't be part of it), so a search takes
// time in proportion to the text even where long runs of letters hold no address.
const regex::Regex& email() {
    static const regex::Regex pattern("[\\w.+-]@[\\w-]++\\.[\\w.]",
                                      {.timeOutMessage = regex::builtInTimeOutMessage});
    return pattern;
}

// "I", "me" and "my" as whole words: no letter on either side.
const regex::Regex& pronoun() {
    static const regex::Regex pattern("(?<!\\p{L})(?:I|me|my)(?!\\p{L})");
    return pattern;
}

bool blank(std::string_view text) {
    // A text of nothing but line breaks and spaces is blank, as is an empty one; the first line
    // with anything else on it settles the answer.
    for (std::string_view line : splitLines(text))
        if (!whitespace::trim(line).empty()) return false;
    return true;
}

}  // namespace

// Stands in for a blank input in every mode. Its first line is a "# " heading, which fileBase
// needs to name the file after a person.
const char* const ResumeTool::kTemplate =
    "# Alex Morgan\n"
    "Product Designer \u00b7 Lisbon \u00b7 alex.morgan@example.com \u00b7 alexmorgan.example\n"
    "\n"
    "## Experience\n"
    "\n"
    "### Senior Product Designer \u2014 Brightline *(2021 \u2013 present)*\n"
    "- Redesigned onboarding, lifting week-one retention by 18%\n"
    "- Built a design system of 120 components used by 6 product teams\n"
    "- Cut support tickets about billing by 35% with a clearer plan page\n"
    "\n"
    "### Product Designer \u2014 Harbor Apps *(2017 \u2013 2021)*\n"
    "- Shipped 14 releases of a budgeting app with 400k monthly users\n"
    "- Ran 30 usability sessions a year and turned findings into the roadmap\n"
    "\n"
    "## Skills\n"
    "Interaction design, prototyping, user research, design systems, accessibility, Figma, HTML "
    "and CSS\n"
    "\n"
    "## Education\n"
    "\n"
    "### BA Communication Design \u2014 University of the Arts *(2013 \u2013 2017)*\n";

const std::vector<std::string>& ResumeTool::weak() {
    // Keep these in lower case: check looks for them in a lower-cased copy of the text, so a
    // capital letter here would never match.
    static const std::vector<std::string> phrases = {
        "responsible for", "duties included", "helped with",          "worked on",
        "various",         "team player",     "hard worker",          "detail-oriented",
        "synergy",         "go-getter",       "think outside the box"};
    return phrases;
}

// The style values are compared by name in styleSheet and perform, so a changed value must be
// changed there too. Style and accent are limited to the two modes that draw; the check reads
// neither.
ResumeTool::ResumeTool()
    : Tool(
          {.id = ResumeTool::kId,
           .title = "Resume to PDF",
           .symbol = "person.text.rectangle",
           .category = ToolCategory::career,
           .summary = "Write your resume in simple Markdown, get a clean one-page PDF. "
                      "ATS-friendly: real text, single column.",
           .keywords = {"resume", "cv", "curriculum vitae", "pdf resume", "ats", "job application",
                        "cover letter"},
           .modes = {{"resume", "Resume"}, {"letter", "Cover letter"}, {"check", "Check"}},
           .parameters =
               {
                   ToolParameter::choice(
                       "style", "Style",
                       {{"clean", "Clean"}, {"compact", "Compact"}, {"classic", "Classic (serif)"}},
                       "clean", only({"resume", "letter"})),
                   ToolParameter::text("accent", "Accent color", "#171717", "",
                                       only({"resume", "letter"})),
               },
           .inputKind = InputKind::text(),
           .runsLive = false,
           .sample =
               "Ana Silva\nProduct Designer · Lisbon · ana@example.com\n\nExperience\nNorthwind — "
               "Senior Designer, "
               "2021–now\n- Redesigned checkout, lifting conversion by 18%\n\nSkills\nFigma, "
               "prototyping, user research",
           .modeSamples = {{"check",
                            "Ana Silva\nProduct designer\n\nExperience\nNorthwind — designer\n- "
                            "did design stuff"}}}) {}

// Findings come out in a fixed order: length, bullets, weak phrases, email, pronouns. The length
// is always reported, so the result is never empty.
std::string ResumeTool::check(std::string_view text) {
    std::vector<std::string> findings;
    const std::size_t words = wordCount(text);
    // Up to 199 words is short, 200 to 700 is good, and 701 or more is long.
    findings.push_back(std::to_string(words) + " words \u2014 " +
                       (words <= 199   ? "short; add outcomes and numbers"
                        : words <= 700 ? "good length"
                                       : "long; aim for 350\u2013650 on one page"));

    std::size_t bullets = 0, withNumber = 0;
    for (std::string_view line : splitLines(text)) {
        // Trimming first lets indented bullets count as well.
        if (!whitespace::trim(line).starts_with("-")) continue;
        ++bullets;
        if (digit().contains(line)) ++withNumber;
    }
    // Without bullets there is no finding, rather than "0/0". Half is enough for "good": 2 of 4
    // gives 4 >= 4, while 2 of 5 gives 4 < 5. Doubling the count avoids the rounding of a
    // division.
    if (bullets > 0)
        findings.push_back(std::to_string(withNumber) + "/" + std::to_string(bullets) +
                           " bullets have a number \u2014 " +
                           (withNumber * 2 >= bullets ? "good" : "quantify more results"));

    // Lowered once for all the phrases; the text itself keeps its case for the pronoun search
    // below.
    const std::string lower = asciiLower(text);
    // A phrase is reported once however often it occurs, and it is found inside longer words too.
    for (const auto& phrase : weak()) {
        if (lower.find(phrase) != std::string::npos)
            findings.push_back("Weak phrase: \u201c" + phrase +
                               "\u201d \u2014 lead with an action verb and a result");
    }

    if (!email().contains(text)) findings.push_back("No email address found");

    std::size_t pronouns = 0;
    pronoun().forEachMatch(
        text,
        [&](const regex::Match&) {
            // Only the number of matches is needed, so the text of each is not asked for;
            // returning true goes on to the next one.
            ++pronouns;
            return true;
        },
        regex::GroupText::offsetsOnly);
    // One or two pronouns pass without a finding.
    if (pronouns >= 3)
        findings.push_back("Uses \u201cI / me / my\u201d " + std::to_string(pronouns) +
                           "\u00d7 \u2014 resumes usually drop the pronoun");

    std::string out;
    for (const auto& f : findings) {
        // The break goes before each finding but the first, so the text has no trailing line
        // break.
        if (!out.empty()) out += '\n';
        out += "\u2022 " + f;
    }
    return out;
}

// "compact" changes sizes and spacing, "classic" only the font family. Any other style gets the
// look of "clean".
std::string ResumeTool::styleSheet(const std::string& style, const std::string& accent) {
    const bool compact = style == "compact", classic = style == "classic";
    const std::string family = classic ? "'New York', 'Iowan Old Style', Georgia, serif"
                                       : "-apple-system, 'Helvetica Neue', sans-serif";
    // The body size; h2 and h3 are worked out from it below. Compact gives 9.5 with headings of
    // 8.5 and 10, the others 10.5 with 9.5 and 11.
    const double s = compact ? 9.5 : 10.5;
    const int h1 = compact ? 20 : 24, belowH1 = compact ? 8 : 12, aboveH2 = compact ? 10 : 16,
              aboveH3 = compact ? 6 : 9;
    using report::cformat;
    // "h1 + p" greys just the paragraph right after the name, where the contact line stands. Text
    // in *asterisks*, such as the dates in the template, becomes em, which is set upright and grey
    // instead of italic.
    return "body { font-family: " + family + "; font-size: " + cformat("%.1f", s) +
           "pt; line-height: 1.4; color: #171717; }\n" + "h1 { font-size: " + std::to_string(h1) +
           "pt; font-weight: 600; margin: 0 0 2pt; color: " + accent + "; }\n" +
           "h1 + p { color: #555; margin: 0 0 " + std::to_string(belowH1) + "pt; }\n" +
           "h2 { font-size: " + cformat("%.1f", s - 1) +
           "pt; font-weight: 600; text-transform: uppercase; letter-spacing: 1pt; color: " +
           accent + "; margin: " + std::to_string(aboveH2) +
           "pt 0 4pt; border-bottom: 0.5pt solid #ddd; padding-bottom: 2pt; }\n" +
           "h3 { font-size: " + cformat("%.1f", s + 0.5) +
           "pt; font-weight: 600; margin: " + std::to_string(aboveH3) + "pt 0 2pt; }\n" +
           "em { color: #666; font-style: normal; font-weight: 400; }\n" +
           "ul { margin: 2pt 0 0 0; padding-left: 14pt; } li { margin: 0 0 1.5pt; }\n" +
           "p { margin: 0 0 6pt; }";
}

std::string ResumeTool::letterHTML(std::string_view text, const Params&) {
    // The date is put in as ready HTML ahead of the converted text, so it stands above the
    // letter's own heading.
    return "<p class=\"muted\">" + todayLongDate() + "</p>" + Markdown::html(text);
}

std::string ResumeTool::fileBase(std::string_view text, const std::string& mode) {
    const std::string kind = mode == "letter" ? "Cover letter" : "Resume";
    for (std::string_view line : splitLines(text)) {
        // "## " headings don't match, since their second character is not a space. "# Name" gives
        // "Name — Resume"; only the name comes from the user, so only it goes through
        // safeBaseName.
        if (line.starts_with("# ")) return safeBaseName(line.substr(2), kind) + " \u2014 " + kind;
    }
    // With no "# " line the kind takes the place of the name: "Resume — Resume".
    return kind + " \u2014 " + kind;
}

ToolResult ResumeTool::perform(const ToolInput& input, const std::string& mode, const Params& given,
                               const ToolContext& context) const {
    Params storage;
    const Params& params = withDefaults(given, storage);
    const std::string& typed = input.text();
    // Counts bytes, not characters, and comes before any scan of the text, so the work of every
    // mode is bounded. Exactly kMaxText bytes still pass.
    if (typed.size() > kMaxText)
        throw ToolError::invalidInput("A resume can be at most 1 MB of text.");
    // From here on only `text` is used, so a blank input in the check mode reports on the
    // template.
    const std::string text = blank(typed) ? std::string(kTemplate) : typed;
    // Returns before any HTML is made, so a check writes no file.
    if (mode == "check") return ToolResult::makeText(check(text));

    const std::string body = mode == "letter" ? letterHTML(text, params) : Markdown::html(text);
    const auto styled = document::html(body, styleSheet(params["style"], params["accent"]));
    // Goes with the smaller sizes styleSheet picks for "compact"; both read the same parameter.
    const double margin = params["style"] == "compact" ? 40 : 52;
    // Asked before the drawing and again after it, so a run cancelled in the meantime stops before
    // a file is written.
    context.checkCancelled();
    const auto pdf = document::pdf(styled, {595.28, 841.89}, margin, {}, kMaxPages);
    context.checkCancelled();
    // The name comes from `text`, not from what was typed, so a blank input is named after the
    // template's heading.
    return ToolResult::makeFiles({writePdf(context, fileBase(text, mode), pdf.bytes)});
}

}  // namespace quorvant
