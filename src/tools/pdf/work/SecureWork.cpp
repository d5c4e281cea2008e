// Protect or unlock PDF: copies encrypted with AES-256, freed of their open password, or
// restricted in what a reader may do.
#include "core/module/ModuleWork.hpp"
#include "core/util/Uuid.hpp"
#include "platform/pdf/Pdf.hpp"
#include "platform/pdf/PdfEdit.hpp"
#include "tools/pdf/PdfWork.hpp"

namespace quorvant {

namespace {

std::string suffixOf(const std::string& mode) {
    if (mode == "unlock") return "unlocked";
    if (mode == "protect") return "protected";
    return "restricted";
}

Path secureOne(const Path& file, const std::string& mode, const Params& params,
               const ToolContext& context) {
    // A locked input needs its open password whatever the mode.
    PdfDocument doc = PdfDocument::open(file, params["current"]);
    const std::string suffix = suffixOf(mode);
    const std::string shown = pdfwork::plannedName(file, suffix, "pdf", context);
    if (mode == "unlock")
        return pdfwork::writeNewFile(file, suffix, "pdf", context,
                                     [&](const Path& temp) { doc.save(temp, shown); });
    const std::string& user = mode == "protect" ? params["user"] : std::string();
    if (mode == "protect" && user.empty() && params["owner"].empty())
        throw ToolError::invalidInput("Enter a password.");
    // Without an owner password the restrictions get one nobody is told, made anew per file, so
    // they cannot be lifted with a password later.
    const std::string owner =
        params["owner"].empty() ? Uuid::random().upper() : std::string(params["owner"]);
    const PdfPermissions allowed{params.flag("print"), params.flag("copy"), params.flag("edit")};
    return pdfwork::writeNewFile(file, suffix, "pdf", context, [&](const Path& temp) {
        pdfWriteEncrypted(doc, temp, shown, user, owner, allowed);
    });
}

ToolResult secure(const ToolInput& input, const std::string& mode, const Params& params,
                  const ToolContext& context) {
    std::vector<Path> written;
    for (const Path& file : input.files()) {
        context.checkCancelled();
        written.push_back(secureOne(file, mode, params, context));
    }
    return ToolResult::makeFiles(std::move(written));
}

}  // namespace

QUORVANT_MODULE_WORK("pdfsecure", {"protect", secure}, {"unlock", secure}, {"restrict", secure});

}  // namespace quorvant
