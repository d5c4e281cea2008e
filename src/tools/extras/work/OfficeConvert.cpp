/*
 * Turns office documents into PDFs by running LibreOffice once for each convertible file, in input
 * order. The extension picks the app, the app's library is looked for, and then the suite writes
 * into a private folder from which the PDF is moved beside the source or into the output folder. A
 * file with an unknown extension is only noted and the loop goes on; a missing app, a failed
 * export or a cancellation throws and ends the whole batch.
 */
#include "tools/extras/OfficeConvert.hpp"

#include <stdlib.h>

#include <array>
#include <filesystem>

#include "base/Strings.hpp"
#include "base/Temporary.hpp"
#include "base/WriteFailure.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/dirs/Dirs.hpp"
#include "platform/shell/Shell.hpp"

namespace quorvant::office {

namespace {

// Each row holds the name shown in messages, the library file whose presence stands for the app,
// and the package to suggest. Impress and Draw share one library, so the presence check gives both
// the same answer.
constexpr App kImpress{"LibreOffice Impress", "libsdlo.so", "libreoffice-impress-nogui"};
constexpr App kCalc{"LibreOffice Calc", "libsclo.so", "libreoffice-calc-nogui"};
constexpr App kWriter{"LibreOffice Writer", "libswlo.so", "libreoffice-writer-nogui"};
constexpr App kDraw{"LibreOffice Draw", "libsdlo.so", "libreoffice-draw-nogui"};

// A folder of our own, removed with everything in it when the conversion ends.
class OwnFolder {
  public:
    // mkdtemp fills in the X's of its argument in place, so it needs a writable copy. On failure
    // the path stays empty, which made() reports.
    explicit OwnFolder(const Path& pattern) {
        std::string templ = pattern.string();
        if (::mkdtemp(templ.data())) path_ = templ;
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor;
    // leftovers are then ignored.
    ~OwnFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would remove the same folder a second time, perhaps while the other owner still uses
    // it.
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;
    bool made() const { return !path_.empty(); }
    const Path& path() const { return path_; }

  private:
    Path path_;
};

// The PDF the office suite wrote into our private folder; none when it wrote none.
std::optional<Path> writtenPdf(const Path& folder) {
    // A folder that can't be opened gives an empty loop, and so no PDF.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code typeError;
        // is_regular_file follows links, so a link to a regular file has to be ruled out
        // separately.
        if (entry.is_regular_file(typeError) && !entry.is_symlink(typeError) &&
            asciiLower(entry.path().extension().string()) == ".pdf")
            return entry.path();
    }
    return std::nullopt;
}

Path convertOne(const Path& file, const App& app, const ToolContext& context,
                const Converter& converter) {
    const std::string failure =
        std::string(app.name) + " couldn\u2019t export " + file.filename().string() + ".";
    const Path folder = context.outputDirectory ? *context.outputDirectory : file.parent_path();
    // The suite replaces a PDF of the same name in its output folder: it writes into a private
    // folder, and the finished PDF is then renamed onto a free name without replacing anything.
    OwnFolder staging(temporary::pattern(folder));
    if (!staging.made())
        throw ToolError::failed(withReason(
            "Couldn\u2019t write into \u201c" + folder.filename().string() + "\u201d.", errno));
    // LibreOffice locks the profile it runs with; one of its own lets this run go ahead while the
    // user has the suite open. Both folders are removed on every way out, exceptions included.
    OwnFolder profile(dirs::temporary() / "office2pdf-XXXXXX");
    if (!profile.made())
        throw ToolError::failed(withReason("Can\u2019t create a temporary folder.", errno));
    Shell::Options options;
    options.timeLimit = converter.timeLimit;
    options.stop = context.stop;
    try {
        Shell::run(converter.program.string(),
                   libreoffice::convertArguments(profile.path() / "profile", "pdf", staging.path(),
                                                 std::filesystem::absolute(file)),
                   options);
    } catch (const ShellLaunchError&) {
        throw ToolError::unavailable(std::string(app.name) + " isn\u2019t installed. Install the " +
                                     app.package + " package.");
    } catch (const ShellCancelled&) {
        throw Cancelled();
    } catch (const ToolError&) {
        // The run's own error text is dropped here in favour of the one export message.
        throw ToolError::failed(failure);
    }
    // A run that ends well without writing a PDF has still failed.
    const std::optional<Path> pdf = writtenPdf(staging.path());
    if (!pdf) throw ToolError::failed(failure);
    // The name comes from the source file, not from what the suite chose. The move must happen
    // while staging still exists, since its destructor deletes whatever is left inside.
    return OutputNaming::placeNew(*pdf, file, "pdf", std::string("pdf"), context.outputDirectory);
}

}  // namespace

// Judges by the extension alone, ignoring case: "Talk.PPTX" becomes "pptx" and gives Impress. No
// extension or an unknown one gives null. The result points at a constant, so callers never free
// it.
const App* appFor(const Path& file) {
    std::string e = asciiLower(file.extension().string());
    if (!e.empty()) e.erase(0, 1);
    if (e == "pptx" || e == "ppt" || e == "key" || e == "odp") return &kImpress;
    if (e == "xlsx" || e == "xls" || e == "numbers" || e == "ods") return &kCalc;
    if (e == "pages" || e == "docx" || e == "doc" || e == "odt") return &kWriter;
    if (e == "odg") return &kDraw;
    return nullptr;
}

ToolResult convert(const std::vector<Path>& files, const ToolContext& context,
                   const Converter& converter) {
    std::vector<Path> written;
    std::vector<std::string> skipped;
    const double n = static_cast<double>(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        const App* app = appFor(files[k]);
        if (!app) {
            // Said, never passed over in silence: the command line names it and fails.
            std::string e = asciiLower(files[k].extension().string());
            if (!e.empty()) e.erase(0, 1);
            skipped.push_back(files[k].filename().string() + ": Can\u2019t convert ." + e +
                              " files.");
            continue;
        }
        context.checkCancelled();
        if (!libreoffice::hasComponent(converter.program, app->library))
            throw ToolError::unavailable(std::string(app->name) +
                                         " isn\u2019t installed. Install the " + app->package +
                                         " package.");
        written.push_back(convertOne(files[k], *app, context, converter));
        // Skipped files count in the total but report nothing themselves: of four files with the
        // second skipped, progress goes 0.25, 0.75, 1.
        context.report(static_cast<double>(k + 1) / n);
    }
    // With nothing written, the first skip becomes the error. A mix succeeds: "a.docx" and "b.txt"
    // give one PDF and one entry in failures.
    if (written.empty() && !skipped.empty()) throw ToolError::invalidInput(skipped.front());
    ToolResult result = ToolResult::makeFiles(std::move(written));
    result.failures = std::move(skipped);
    return result;
}

}  // namespace quorvant::office
