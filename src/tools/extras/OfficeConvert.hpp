// Office documents to PDF through headless LibreOffice: presentations through Impress,
// spreadsheets through Calc, word-processing files through Writer, drawings through Draw (the
// OpenDocument kinds beside the others), one file after another.
#pragma once

#include <chrono>
#include <vector>

#include "core/tool/ToolValues.hpp"
#include "platform/shell/LibreOffice.hpp"

namespace quorvant::office {

struct Converter {
    Path program = libreoffice::program();
    // A conversion that takes longer is killed with everything it started.
    std::chrono::milliseconds timeLimit = std::chrono::seconds(120);
};

// The office application that converts a file, by its extension in any letter case; none for
// any other file.
struct App {
    const char* name;
    const char* library;
    const char* package;
};
const App* appFor(const Path& file);

// Converts each file it has an application for, in order, into "<name>-pdf.pdf" in the output
// folder (or beside the file); the first failure ends the run, PDFs already written stay. Every
// other file is named in the result's failures ("name: Can’t convert .ext files."), or thrown
// when no file was converted.
ToolResult convert(const std::vector<Path>& files, const ToolContext& context,
                   const Converter& converter);

}  // namespace quorvant::office
