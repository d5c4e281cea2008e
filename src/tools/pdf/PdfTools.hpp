// The fifteen PDF tools' declarations. They are light: the catalogue links them, and the work of
// each runs in libquorvant-pdf.so, loaded on the first run, or in a smaller module of its own.
#pragma once

#include <string>
#include <vector>

#include "core/module/ModuleTool.hpp"
#include "core/module/WorkModules.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant {

// The input kind of the PDF tools that read PDFs one at a time: PDF files, several at once.
const InputKind& pdfType();
// The paper sizes offered by the tools that lay out pages, in this order.
const std::vector<ToolMode>& paperSizes();

// A per-file PDF tool: the loop over files is the tool model's, each file's work the module's.
class PdfFileTool : public EachFileTool, public HandsWorkToModules {
  public:
    using EachFileTool::EachFileTool;
    // The PDF module, which its files go to.
    std::vector<std::string> otherWorkModules() const override;
    Path process(const Path& file, const std::string& mode, const Params& params,
                 const ToolContext& context) const override;
};

// A PDF tool that handles its whole input in the module, libquorvant-<family>.so.
// With `mergeDefaults`, the declared defaults are laid under the given values before the module
// sees them.
class PdfPlainTool : public ModuleTool {
  public:
    // In the PDF module, or in the module `family`.
    explicit PdfPlainTool(ToolDeclaration declaration, bool mergeDefaults = true);
    PdfPlainTool(ToolDeclaration declaration, bool mergeDefaults, std::string family)
        : ModuleTool(std::move(family), std::move(declaration)), mergeDefaults_(mergeDefaults) {}
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;

  private:
    bool mergeDefaults_;
};

class PDFMerge : public PdfPlainTool, public HandsWorkToModules {
  public:
    static constexpr char kId[] = "pdfmerge";
    PDFMerge();
    // PDFs alone are merged in the module over qpdf alone; images among them need the PDF
    // family's module.
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
    std::vector<std::string> otherWorkModules() const override;
    bool joinsFiles(const std::string&) const override { return true; }
};

class PDFPages : public PdfPlainTool {
  public:
    static constexpr char kId[] = "pdfpages";
    PDFPages();
};

class PDFToImages : public PdfFileTool {
  public:
    static constexpr char kId[] = "pdf2img";
    PDFToImages();
    // The page renderer's module and the PDF family's: a per-file tool is no module tool, so
    // both are named here.
    std::vector<std::string> otherWorkModules() const override;
    Path process(const Path& file, const std::string& mode, const Params& params,
                 const ToolContext& context) const override;
    // The tool model's loop over files, with progress reported as each page is done.
    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

class ImagesToPDF : public PdfPlainTool {
  public:
    static constexpr char kId[] = "img2pdf";
    ImagesToPDF();
    bool joinsFiles(const std::string&) const override { return true; }
};

class DocumentToPDF : public PdfFileTool {
  public:
    static constexpr char kId[] = "doc2pdf";
    DocumentToPDF();
};

class PDFCompress : public PdfFileTool {
  public:
    static constexpr char kId[] = "pdfcompress";
    PDFCompress();
};

class PDFSecurity : public PdfPlainTool {
  public:
    static constexpr char kId[] = "pdfsecure";
    PDFSecurity();
};

class PDFStamp : public PdfFileTool {
  public:
    static constexpr char kId[] = "pdfstamp";
    PDFStamp();
};

class PDFLayout : public PdfFileTool {
  public:
    static constexpr char kId[] = "pdflayout";
    PDFLayout();
};

class PDFSign : public PdfPlainTool {
  public:
    static constexpr char kId[] = "pdfsign";
    PDFSign();
};

class PDFOCR : public PdfFileTool {
  public:
    static constexpr char kId[] = "pdfocr";
    PDFOCR();
    std::vector<std::string> otherWorkModules() const override;
    // Each file's work runs beside text recognition, in the intelligence family's module.
    Path process(const Path& file, const std::string& mode, const Params& params,
                 const ToolContext& context) const override;
};

class PDFRedact : public PdfFileTool {
  public:
    static constexpr char kId[] = "pdfredact";
    PDFRedact();
};

class PDFCompare : public PdfPlainTool {
  public:
    static constexpr char kId[] = "pdfcompare";
    PDFCompare();
};

class PDFMetadataTool : public PdfFileTool {
  public:
    static constexpr char kId[] = "pdfmeta";
    PDFMetadataTool();
};

class PDFInfo : public PdfPlainTool {
  public:
    static constexpr char kId[] = "pdfinfo";
    PDFInfo();
};

}  // namespace quorvant
