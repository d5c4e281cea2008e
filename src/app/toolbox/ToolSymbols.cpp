/*
 * Picks the icon name a tool is drawn with and gives the one-line description of a category. Both
 * are plain lookups that keep no state: the symbol falls back from the tool to its category, and
 * the description is chosen from fixed text by a switch.
 */
#include "app/toolbox/ToolSymbols.hpp"

#include "app/design/Symbols.hpp"

namespace quorvant::app {

// The result is a view, not a copy, so a caller must not keep it beyond the text it points at.
std::string_view ToolSymbols::symbol(const Tool& tool) {
    // A name without a shipped icon would draw nothing; the category's symbol always has one.
    const std::string_view name = tool.symbol();
    // An empty declared name and a name that fileFor finds no file for end the same way, with the
    // category's symbol.
    if (!name.empty() && !design::Symbols::fileFor(name).empty()) return name;
    return categorySymbol(tool.category());
}

QString categoryBlurb(ToolCategory category) {
    // There is no default case, so a compiler that checks enum switches can point out a category
    // added without a line here.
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
    // Reached only by a value that matches no case above; the caller then gets an empty string.
    return {};
}

}  // namespace quorvant::app
