// Arbitrary bytes opened as a PDF, its first page rendered and copied into a new document: every
// file ends in pages or a ToolError, never a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/LeakCheckOptions.hpp"
#include "base/ToolError.hpp"
#include "platform/pdf/Pdf.hpp"

// poppler finds fonts through fontconfig, whose caches live until the process ends.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
    return quorvant::kLeakCheckOptions;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvant;
    const std::string stem = "quorvant-fuzz-pdf-" + std::to_string(::getpid());
    static const Path file = std::filesystem::temp_directory_path() / (stem + ".pdf");
    static const Path copy = std::filesystem::temp_directory_path() / (stem + "-copy.pdf");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        PdfDocument doc = PdfDocument::open(file, "");
        if (doc.pageCount() > 0) {
            PdfRenderer renderer = PdfRenderer::open(file, "");
            if (std::optional<PdfSize> visible = renderer.pageSize(0)) {
                // A small rendering whatever size the page claims: at most 200 pixels a side.
                const double longest = std::max(visible->width, visible->height);
                const double dpi = longest > 0 ? std::min(72.0, 200 * 72 / longest) : 72;
                if (std::optional<PdfPicture> p = renderer.render(0, dpi))
                    if (p->width > 201 || p->height > 201) std::abort();
            }
            PdfBuilder out;
            out.appendPage(doc, 0);
            out.save(copy, "copy.pdf");
        }
    } catch (const ToolError&) {
    }
    std::filesystem::remove(file);
    std::filesystem::remove(copy);
    return 0;
}
