#include "app/toolbox/ToolSymbols.hpp"

#include <unordered_map>

#include "app/design/Symbols.hpp"

namespace quorvant::app {

namespace {

// Tool id to symbol name; several tools share one.
const std::unordered_map<std::string_view, std::string_view>& table() {
    static const std::unordered_map<std::string_view, std::string_view> map{
        {"analyze", "text.magnifyingglass"},
        {"hashtags", "number"},
        {"pdfstamp", "number.circle"},
        {"annotate", "pencil.tip.crop.circle"},
        {"health", "heart"},
        {"percent", "percent"},
        {"archive", "archivebox"},
        {"hmac", "signature"},
        {"qr", "qrcode"},
        {"aspect", "aspectratio"},
        {"http", "globe"},
        {"random", "dice"},
        {"audio", "waveform"},
        {"icons", "app.badge"},
        {"recorder", "record.circle"},
        {"awake", "cup.and.saucer"},
        {"img2pdf", "doc.richtext"},
        {"redact", "eye.slash"},
        {"barcode", "barcode"},
        {"imgcombine", "square.grid.2x2"},
        {"regex", "asterisk"},
        {"base", "01.square"},
        {"imgcompare", "rectangle.split.2x1"},
        {"rename", "pencil"},
        {"basicauth", "person.badge.key"},
        {"imgcompress", "arrow.down.right.and.arrow.up.left"},
        {"replace", "arrow.left.arrow.right"},
        {"bizcalc", "briefcase"},
        {"imgconvert", "arrow.triangle.2.circlepath"},
        {"resume", "person.text.rectangle"},
        {"bizwrite", "envelope"},
        {"imgfilter", "camera.filters"},
        {"salary", "banknote"},
        {"brightness", "sun.max"},
        {"imggen", "photo.badge.plus"},
        {"screengrab", "camera.viewfinder"},
        {"calc", "plus.forwardslash.minus"},
        {"imginspect", "eyedropper"},
        {"semantic", "doc.text.magnifyingglass"},
        {"calendar", "calendar"},
        {"imgmeta", "info.circle"},
        {"semver", "tag"},
        {"case", "textformat"},
        {"imgresize", "arrow.up.left.and.arrow.down.right"},
        {"shelf", "tray"},
        {"chart", "chart.xyaxis.line"},
        {"imgsplit", "square.split.2x2"},
        {"slug", "link"},
        {"chmod", "lock.shield"},
        {"imgtransform", "rotate.right"},
        {"socialcard", "rectangle.on.rectangle"},
        {"cidr", "network"},
        {"invoice", "doc.plaintext"},
        {"speak", "speaker.wave.2"},
        {"clean", "sparkles"},
        {"json", "curlybraces"},
        {"split", "scissors"},
        {"clipboard", "doc.on.clipboard"},
        {"jsontypes", "curlybraces.square"},
        {"sql", "cylinder"},
        {"color", "paintpalette"},
        {"jsonx", "curlybraces"},
        {"stats", "sum"},
        {"contrast", "circle.lefthalf.filled"},
        {"jwt", "key"},
        {"strength", "gauge.with.dots.needle.67percent"},
        {"costs", "cart"},
        {"language", "globe"},
        {"svg", "scribble.variable"},
        {"count", "number"},
        {"limits", "ruler"},
        {"sysinfo", "cpu"},
        {"cron", "calendar.badge.clock"},
        {"lines", "list.bullet"},
        {"system", "gearshape"},
        {"css", "paintbrush"},
        {"lorem", "text.justify"},
        {"thread", "text.bubble"},
        {"csv", "tablecells"},
        {"markdown", "doc.richtext"},
        {"timer", "timer"},
        {"csvjson", "tablecells"},
        {"mediainfo", "info.circle"},
        {"timestamp", "clock"},
        {"curl", "terminal"},
        {"mime", "doc.badge.gearshape"},
        {"timezones", "globe"},
        {"dates", "calendar.badge.plus"},
        {"mock", "person.crop.rectangle.stack"},
        {"tones", "tuningfork"},
        {"diff", "plus.forwardslash.minus"},
        {"number", "textformat.123"},
        {"totp", "lock.rotation"},
        {"doc2pdf", "doc.badge.arrow.up"},
        {"ocr", "text.viewfinder"},
        {"transcribe", "text.bubble"},
        {"duplicates", "doc.on.doc"},
        {"office2pdf", "doc.badge.arrow.up"},
        {"translate", "character.bubble"},
        {"encode", "chevron.left.forwardslash.chevron.right"},
        {"palette", "swatchpalette"},
        {"unicode", "character"},
        {"encrypt", "lock"},
        {"password", "key"},
        {"uninstall", "trash"},
        {"erase", "eraser"},
        {"pdf2img", "photo.on.rectangle"},
        {"units", "ruler"},
        {"escape", "quote.opening"},
        {"pdfcompare", "doc.on.clipboard"},
        {"upscale", "arrow.up.backward.and.arrow.down.forward"},
        {"extract", "text.magnifyingglass"},
        {"pdfcompress", "arrow.down.doc"},
        {"url", "link"},
        {"fancy", "textformat.alt"},
        {"pdfedit", "doc.text"},
        {"uuid", "barcode"},
        {"fileencrypt", "lock.doc"},
        {"pdfinfo", "doc.text.magnifyingglass"},
        {"video", "film"},
        {"filehash", "number.square"},
        {"pdflayout", "square.grid.3x2"},
        {"vision", "eye"},
        {"filetype", "doc.questionmark"},
        {"pdfmerge", "doc.on.doc"},
        {"watermark", "drop"},
        {"finance", "chart.line.uptrend.xyaxis"},
        {"pdfmeta", "info.circle"},
        {"waveform", "waveform.path"},
        {"folder", "folder"},
        {"pdfocr", "text.viewfinder"},
        {"window", "macwindow"},
        {"fonts", "textformat.size"},
        {"pdfpages", "rectangle.stack"},
        {"write", "pencil.line"},
        {"frames", "film.stack"},
        {"pdfredact", "eye.slash"},
        {"xml", "chevron.left.slash.chevron.right"},
        {"frequency", "chart.bar"},
        {"pdfsecure", "lock.doc"},
        {"yaml", "list.bullet.indent"},
        {"hash", "number.square"},
        {"pdfsign", "signature"},
    };
    return map;
}

}  // namespace

std::string_view ToolSymbols::listed(std::string_view toolID) {
    auto it = table().find(toolID);
    return it == table().end() ? std::string_view{} : it->second;
}

std::vector<std::string_view> ToolSymbols::listedIDs() {
    std::vector<std::string_view> ids;
    for (const auto& [id, _] : table()) ids.push_back(id);
    return ids;
}

std::string_view ToolSymbols::symbol(const Tool& tool) {
    // A name without a shipped icon would draw nothing; the category's symbol always has one.
    const std::string_view name = listed(tool.id());
    if (!name.empty() && !design::Symbols::fileFor(name).empty()) return name;
    return categorySymbol(tool.category());
}

QString categoryBlurb(ToolCategory category) {
    switch (category) {
        case ToolCategory::text:
            return QStringLiteral("Change case, clean up, count, compare and extract from text.");
        case ToolCategory::developer:
            return QStringLiteral(
                "Encode, hash, format and inspect the things developers paste all day.");
        case ToolCategory::data:
            return QStringLiteral(
                "JSON, CSV, YAML and quick charts \u2014 formatted, converted and checked.");
        case ToolCategory::images:
            return QStringLiteral("Convert, resize, compress, edit and combine images in batches.");
        case ToolCategory::pdf:
            return QStringLiteral(
                "Merge, split, compress, sign, protect and make PDFs searchable.");
        case ToolCategory::design:
            return QStringLiteral("Colors, contrast, CSS, gradients, SVG and font utilities.");
        case ToolCategory::files:
            return QStringLiteral(
                "Checksums, batch rename, duplicates, archives and folder insights.");
        case ToolCategory::utilities:
            return QStringLiteral(
                "Calculators, converters, time zones, QR codes and everyday math.");
        case ToolCategory::business:
            return QStringLiteral("Invoices, business math and ready-to-send templates.");
        case ToolCategory::social:
            return QStringLiteral("Character limits, threads, hashtags and share images.");
        case ToolCategory::security:
            return QStringLiteral(
                "Passwords, encryption, 2FA codes and redaction \u2014 all offline.");
        case ToolCategory::media:
            return QStringLiteral("Record, trim, convert and inspect video and audio.");
        case ToolCategory::career:
            return QStringLiteral("R\u00E9sum\u00E9s, cover letters and salary comparisons.");
        case ToolCategory::mac:
            return QStringLiteral(
                "Windows, clipboard, timers, system actions and cleanup for your computer.");
        case ToolCategory::ai:
            return QStringLiteral("On-device writing, OCR, transcription and smart image tools.");
    }
    return {};
}

}  // namespace quorvant::app
