// Stamp PDF: a watermark, page numbers, header and footer, Bates numbers or the date over every
// page of a copy that keeps the rest of the document.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include "core/module/ModuleWork.hpp"
#include "platform/draw/Draw.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/pdf/Pdf.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant {

namespace {

constexpr double kMargin = 28;
// The font size a size of 0 (or less) stands for.
constexpr double kDefaultFontSize = 12;
// The format's largest page side: no line on a page is bigger.
constexpr double kLargestSize = 14400;
// Bates numbers are padded to at most this many digits.
constexpr std::int64_t kMostDigits = 12;
const DrawColor kInk{0.15, 0.15, 0.15, 1};

std::string replaceAll(std::string text, const std::string& token, const std::string& value) {
    for (std::size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
    return text;
}

std::string trimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::size_t characterCount(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

// The mode names the output's suffix when it is none of the five: a plain word, never part of a
// path.
void checkPlainMode(const std::string& mode) {
    const bool plain = !mode.empty() && mode.size() <= 32 &&
                       std::all_of(mode.begin(), mode.end(), [](unsigned char c) {
                           return std::isalnum(c) || c == '-' || c == '_';
                       });
    if (!plain) throw ToolError::unknownMode(mode);
}

// What every page of one file shares.
struct Stamp {
    std::string mode;
    double size = 0;
    std::int64_t start = 0;
    std::string date;
    std::string fileName;
    const Params* params = nullptr;

    std::string tokens(std::string text, int n, int count) const {
        text = replaceAll(std::move(text), "{n}", std::to_string(start + n - 1));
        text = replaceAll(std::move(text), "{total}", std::to_string(start + count - 1));
        text = replaceAll(std::move(text), "{date}", date);
        return replaceAll(std::move(text), "{file}", fileName);
    }

    // One line at a position code: "…l" left, "…r" right, else centred; "t…" top, else bottom.
    void at(_cairo* cr, PdfSize page, const std::string& text, const std::string& code) const {
        const TextSize box = Draw::measureOn(cr, text, size, 0.3);
        double x = (page.width - box.width) / 2;
        if (!code.empty() && code.back() == 'l') x = kMargin;
        if (!code.empty() && code.back() == 'r') x = page.width - box.width - kMargin;
        const double y = !code.empty() && code.front() == 't' ? page.height - kMargin - box.height
                                                              : kMargin - box.height / 2;
        Draw::textOn(cr, text, x, y, size, kInk, 0.3);
    }

    void watermark(_cairo* cr, PdfSize page) const {
        const std::string& text = (*params)["text"];
        double fontSize = std::min(page.width, page.height) /
                          static_cast<double>(std::max<std::size_t>(characterCount(text), 4)) * 1.4;
        const double opacity = pdfwork::number(*params, "opacity") / 100;
        const double radians = pdfwork::number(*params, "angle") * std::numbers::pi / 180;
        TextSize box = Draw::measureOn(cr, text, fontSize, 0.5);
        // The size above suits a diagonal line of a few letters; a longer or level line would run
        // off the page, so it shrinks until its turned box fits inside the margins. Widths grow
        // with the size in step, yet a second measure guards against rounding.
        const double margin = std::min(kMargin, std::min(page.width, page.height) * 0.1);
        const double roomX = page.width - 2 * margin, roomY = page.height - 2 * margin;
        const double c = std::fabs(std::cos(radians)), s = std::fabs(std::sin(radians));
        for (int pass = 0; pass < 3 && box.width > 0 && box.height > 0; ++pass) {
            const double spanX = box.width * c + box.height * s;
            const double spanY = box.width * s + box.height * c;
            const double fit = std::min(roomX / spanX, roomY / spanY);
            if (!(fit < 1)) break;
            fontSize *= fit * (pass == 0 ? 1 : 0.99);
            box = Draw::measureOn(cr, text, fontSize, 0.5);
        }
        Draw::textOn(cr, text, -box.width / 2, -box.height / 2, fontSize,
                     DrawColor{0.3, 0.3, 0.3, std::clamp(opacity, 0.0, 1.0)}, 0.5, page.width * 0.5,
                     page.height * 0.5, radians);
    }

    void headerFooter(_cairo* cr, PdfSize page, const std::string& value, char edge, int n,
                      int count) const {
        if (value.empty()) return;
        std::vector<std::string> cells;
        std::size_t start = 0;
        while (true) {
            const std::size_t bar = value.find('|', start);
            cells.push_back(tokens(trimBlanks(value.substr(start, bar - start)), n, count));
            if (bar == std::string::npos) break;
            start = bar + 1;
        }
        if (cells.size() == 1) cells.insert(cells.begin(), std::string());
        static const char sides[] = {'l', 'c', 'r'};
        for (std::size_t i = 0; i < std::min<std::size_t>(cells.size(), 3); ++i)
            if (!cells[i].empty()) at(cr, page, cells[i], std::string{edge, sides[i]});
    }

    // What this mode writes on a page, tokens filled in (numbers are digits on every page).
    std::vector<std::string> texts() const {
        const Params& p = *params;
        if (mode == "watermark") return {p["text"]};
        if (mode == "numbers") return {tokens(p["format"], 1, 1)};
        if (mode == "headerfooter") return {tokens(p["header"], 1, 1), tokens(p["footer"], 1, 1)};
        if (mode == "bates") return {p["prefix"]};
        if (mode == "date") return {date};
        return {};
    }

    void draw(_cairo* cr, PdfSize page, int n, int count) const {
        const Params& p = *params;
        // Only the single stamps are placed by choice.
        const bool placed = mode == "numbers" || mode == "bates" || mode == "date";
        const std::string pos = placed ? p["pos"] : std::string();
        if (mode == "watermark") {
            watermark(cr, page);
        } else if (mode == "numbers") {
            at(cr, page, tokens(p["format"], n, count), pos);
        } else if (mode == "headerfooter") {
            headerFooter(cr, page, p["header"], 't', n, count);
            headerFooter(cr, page, p["footer"], 'b', n, count);
        } else if (mode == "bates") {
            std::string number = std::to_string(start + n - 1);
            const std::int64_t digits = p.integer("digits");
            if (static_cast<std::int64_t>(number.size()) < digits)
                number.insert(0, static_cast<std::size_t>(digits) - number.size(), '0');
            at(cr, page, p["prefix"] + number, pos.empty() ? "br" : pos);
        } else if (mode == "date") {
            at(cr, page, date, pos.empty() ? "tr" : pos);
        }
    }
};

ToolResult stamp(const ToolInput& input, const std::string& mode, const Params& params,
                 const ToolContext& context) {
    if (input.files().empty()) throw ToolError::invalidInput("Add a PDF.");
    const Path& file = input.files().front();
    checkPlainMode(mode);
    Stamp s;
    s.mode = mode;
    s.params = &params;
    s.size = pdfwork::number(params, "size");
    if (!(s.size > 0)) s.size = kDefaultFontSize;
    if (s.size > kLargestSize)
        throw ToolError::invalidInput("Choose a font size of at most 14,400 points.");
    if (mode == "bates" && params.integer("digits") > kMostDigits)
        throw ToolError::invalidInput("Bates numbers can have at most 12 digits.");
    // Counting starts within ±10^12, so the last page's number always fits.
    // The other modes count pages from 1 ("{n}" in a header).
    s.start =
        mode == "numbers" || mode == "bates" ? std::llround(pdfwork::number(params, "start")) : 1;
    // "{date}" in a page number's format or a header stands for the date too: in those modes,
    // which show no date format, it is written the way the date mode writes it by default.
    if (mode != "watermark") {
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        s.date = DateFormat::format(now, mode == "date" ? params["dateFormat"] : "yyyy-MM-dd",
                                    DateFormat::userLocaleId(), DateFormat::userTimeZoneId());
    }
    s.fileName = file.stem().string();

    // A letter no font has would be drawn as an empty box on every page.
    for (const std::string& text : s.texts()) {
        const std::string missing = Draw::undrawable(text, DrawFace{});
        if (!missing.empty())
            throw ToolError::invalidInput("No installed font can draw \u201c" + missing +
                                          "\u201d.");
    }

    PdfDocument doc = PdfDocument::open(file, params["password"]);
    const std::string suffix = mode == "watermark" ? "watermarked" : mode;
    const std::string shown = pdfwork::plannedName(file, suffix, "pdf", context);
    return ToolResult::makeFiles(
        {pdfwork::writeNewFile(file, suffix, "pdf", context, [&](const Path& temp) {
            pdfMarkPages(
                doc, temp, shown,
                [&](_cairo* cr, PdfSize page, int n, int count) { s.draw(cr, page, n, count); }, 0,
                [&] { context.checkCancelled(); });
        })});
}

}  // namespace

QUORVANT_MODULE_WORK("pdfstamp", {"watermark", stamp}, {"numbers", stamp}, {"headerfooter", stamp},
                     {"bates", stamp}, {"date", stamp});

}  // namespace quorvant
