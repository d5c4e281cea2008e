// The nine tools of the PDF editor, with the symbol, help text and key of each.
#pragma once

#include <QString>
#include <array>
#include <optional>

namespace quorvant::app::pdfedit {

enum class PDFEditTool { select, highlight, underline, strike, text, note, box, pen, sign };

inline constexpr std::array<PDFEditTool, 9> allTools = {
    PDFEditTool::select, PDFEditTool::highlight, PDFEditTool::underline,
    PDFEditTool::strike, PDFEditTool::text,      PDFEditTool::note,
    PDFEditTool::box,    PDFEditTool::pen,       PDFEditTool::sign};

QString rawValue(PDFEditTool tool);
// Exact and case-sensitive: "Select" or "" give nothing.
std::optional<PDFEditTool> toolFromRaw(const QString& raw);
QString symbol(PDFEditTool tool);
QString help(PDFEditTool tool);
QChar key(PDFEditTool tool);
// The help text with the key in upper case: "Draw box (R)".
QString tooltip(PDFEditTool tool);

// Highlight, underline and strike act on a text selection.
bool isMarkup(PDFEditTool tool);
// Text, note, box, pen and sign act at a point of a page.
bool isPlacing(PDFEditTool tool);

}  // namespace quorvant::app::pdfedit
