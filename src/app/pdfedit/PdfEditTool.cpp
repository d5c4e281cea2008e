/*
 * Answers each question about a tool's texts and key from one static table indexed by the enum's
 * value, and sorts tools into markup and placing by direct comparison.
 */
#include "app/pdfedit/PdfEditTool.hpp"

namespace quorvant::app::pdfedit {

namespace {

struct ToolInfo {
    const char* raw;
    const char* symbol;
    const char* help;
    char key;
};

const ToolInfo& info(PDFEditTool tool) {
    // Rows stand in the enum's order, since the tool's value is the index: box is 6 and gets the
    // "rectangle" row. The lookup has no bounds check, so a new tool needs its row at the same
    // position and a larger array size.
    static const std::array<ToolInfo, 9> table = {{
        {"select", "cursorarrow", "Select, move and fill forms", 'v'},
        {"highlight", "highlighter", "Highlight text", 'h'},
        {"underline", "underline", "Underline text", 'u'},
        {"strike", "strikethrough", "Strike through text", 'k'},
        {"text", "textformat", "Add text", 't'},
        {"note", "note.text", "Add note", 'n'},
        {"box", "rectangle", "Draw box", 'r'},
        {"pen", "scribble", "Draw", 'p'},
        {"sign", "signature", "Place signature", 's'},
    }};
    return table[static_cast<std::size_t>(tool)];
}

}  // namespace

QString rawValue(PDFEditTool tool) {
    return QString::fromLatin1(info(tool).raw);
}

std::optional<PDFEditTool> toolFromRaw(const QString& raw) {
    // Searches only allTools, so a tool left out of that list is never found by its raw value.
    for (PDFEditTool tool : allTools) {
        if (rawValue(tool) == raw) return tool;
    }
    return std::nullopt;
}

QString symbol(PDFEditTool tool) {
    return QString::fromLatin1(info(tool).symbol);
}

QString help(PDFEditTool tool) {
    return QString::fromLatin1(info(tool).help);
}

QChar key(PDFEditTool tool) {
    return QChar::fromLatin1(info(tool).key);
}

QString tooltip(PDFEditTool tool) {
    return help(tool) + QStringLiteral(" (") + key(tool).toUpper() + QStringLiteral(")");
}

bool isMarkup(PDFEditTool tool) {
    return tool == PDFEditTool::highlight || tool == PDFEditTool::underline ||
           tool == PDFEditTool::strike;
}

// Select is neither placing nor markup, so both tests return false for it.
bool isPlacing(PDFEditTool tool) {
    return tool == PDFEditTool::text || tool == PDFEditTool::note || tool == PDFEditTool::box ||
           tool == PDFEditTool::pen || tool == PDFEditTool::sign;
}

}  // namespace quorvant::app::pdfedit
