// Documents to PDF: Markdown, HTML, plain text and code, word-processing files and web archives
// become HTML, which the document layer lays out on numbered pages. Word, OpenDocument and RTF
// files go through pandoc, .doc files through LibreOffice Writer, each run as a program with a
// time limit and killed when the run is cancelled.
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "core/module/ModuleWork.hpp"
#include "platform/dirs/Dirs.hpp"
#include "platform/document/Document.hpp"
#include "platform/shell/LibreOffice.hpp"
#include "platform/shell/Shell.hpp"
#include "platform/webarchive/WebArchive.hpp"
#include "tools/pdf/PdfUtil.hpp"
#include "tools/pdf/PdfWork.hpp"
#include "tools/text/Markdown.hpp"

namespace quorvant {

namespace {

constexpr std::uintmax_t kMaxBytes = std::uintmax_t{32} << 20;
constexpr double kMargin = 56;
constexpr auto kProgramLimit = std::chrono::seconds(120);
const char* const kPandoc = "/usr/bin/pandoc";

std::string quoted(const Path& file) {
    return "\u201c" + file.filename().string() + "\u201d";
}

void checkSize(const Path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (!ec && size > kMaxBytes)
        throw ToolError::invalidInput(quoted(file) + " is larger than 32 MB.");
}

std::string readBytes(const Path& file) {
    checkSize(file);
    std::ifstream in(file, std::ios::binary);
    if (!std::filesystem::is_regular_file(file) || !in)
        throw ToolError::invalidInput("Can\u2019t read " + quoted(file) + ".");
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) throw ToolError::invalidInput("Can\u2019t read " + quoted(file) + ".");
    return bytes;
}

std::string readUtf8(const Path& file) {
    std::string text = readBytes(file);
    if (!utf8::isValid(text))
        throw ToolError::invalidInput(quoted(file) + " isn\u2019t UTF-8 text.");
    return text;
}

std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out.push_back(c);
    }
    return out;
}

// Runs a converter program; its absence names the package that brings it.
std::string runProgram(const char* program, const std::vector<std::string>& arguments,
                       const std::string& package, const Path& file, const ToolContext& context) {
    Shell::Options options;
    options.timeLimit = kProgramLimit;
    options.stop = context.stop;
    try {
        return Shell::run(program, arguments, options);
    } catch (const ShellLaunchError&) {
        throw ToolError::unavailable("Converting " + quoted(file) + " needs the package " +
                                     package + ".");
    } catch (const ShellCancelled&) {
        throw Cancelled();
    } catch (const ToolError& e) {
        // Past the time limit or the output cap: the runner's own sentence, naming the program.
        const std::string name = Path(program).filename().string();
        if (e.errorDescription().rfind("\u201c" + name + "\u201d ", 0) == 0) throw;
        // Otherwise the program could not read the file; its own words are about its internals.
        throw ToolError::invalidInput("Can\u2019t read " + quoted(file) + ".");
    }
}

// A word-processing file as HTML through pandoc, which reads no other file (sandbox).
std::string pandocHtml(const Path& file, const std::string& format, const Path& shown,
                       const ToolContext& context) {
    checkSize(file);
    // An absolute path: a name that starts with "-" stays a file name.
    const std::string path = std::filesystem::absolute(file).string();
    return runProgram(kPandoc, {"--sandbox", "-f", format, "-t", "html", "--", path}, "pandoc",
                      shown, context);
}

// A folder removed with everything in it when the conversion ends.
class TempFolder {
  public:
    TempFolder() {
        std::string templ = (dirs::temporary() / "doc2pdf-XXXXXX").string();
        if (!::mkdtemp(templ.data()))
            throw ToolError::failed("Can\u2019t create a temporary folder.");
        path_ = templ;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const Path& path() const { return path_; }

  private:
    Path path_;
};

// A .doc file as HTML through LibreOffice Writer with a profile of its own, thrown away after.
std::string writerHtml(const Path& file, const ToolContext& context) {
    checkSize(file);
    TempFolder work;
    const Path profile = work.path() / "profile";
    const Path out = work.path() / "out";
    std::filesystem::create_directories(out);
    // A fixed name inside our own folder: the input's name never becomes part of a path here.
    const Path input = work.path() / "document.doc";
    std::filesystem::copy_file(file, input);
    // LibreOffice lives wherever the system put it (Debian's /usr/bin, /opt for its own builds).
    const std::optional<std::string> soffice = Shell::find("soffice");
    if (!soffice)
        throw ToolError::unavailable("Converting " + quoted(file) +
                                     " needs the package libreoffice-writer-nogui.");
    runProgram(soffice->c_str(), libreoffice::convertArguments(profile, "html", out, input),
               "libreoffice-writer-nogui", file, context);
    const Path html = out / "document.html";
    if (!std::filesystem::exists(html))
        throw ToolError::invalidInput("Can\u2019t read " + quoted(file) + ".");
    return utf8::repair(readBytes(html));
}

std::string extensionOf(const Path& file) {
    std::string e = file.extension().string();
    if (!e.empty()) e.erase(0, 1);
    return asciiLower(e);
}

// The document as the HTML body the layout reads.
std::string body(const Path& file, const ToolContext& context) {
    const std::string e = extensionOf(file);
    if (e == "md" || e == "markdown") return Markdown::html(readUtf8(file));
    if (e == "html" || e == "htm") return readUtf8(file);
    static const std::vector<std::string> plain = {"txt", "text", "log", "csv",  "json", "swift",
                                                   "py",  "js",   "ts",  "yaml", "yml"};
    if (std::find(plain.begin(), plain.end(), e) != plain.end())
        return "<pre style=\"white-space: pre-wrap; background: none; padding: 0\">" +
               escaped(readUtf8(file)) + "</pre>";
    if (e == "docx") return pandocHtml(file, "docx", file, context);
    if (e == "odt") return pandocHtml(file, "odt", file, context);
    if (e == "rtf") return pandocHtml(file, "rtf", file, context);
    // An RTFD package is a folder whose text is TXT.rtf.
    if (e == "rtfd") return pandocHtml(file / "TXT.rtf", "rtf", file, context);
    if (e == "doc") return writerHtml(file, context);
    if (e == "webarchive") {
        std::optional<std::string> html = webarchive::mainHtml(readBytes(file));
        if (!html) throw ToolError::invalidInput("Can\u2019t read " + quoted(file) + ".");
        return *html;
    }
    throw ToolError::invalidInput("Can\u2019t convert ." + e + " files.");
}

ToolResult convert(const ToolInput& input, const std::string&, const Params& params,
                   const ToolContext& context) {
    if (input.files().size() != 1) throw ToolError::invalidInput("Add one document.");
    const Path& file = input.files().front();
    const std::string html = body(file, context);
    context.checkCancelled();
    const std::optional<PdfSize> paper = PDFUtil::pageSize(params["size"]);
    const document::PageSize page = paper ? document::PageSize{paper->width, paper->height}
                                          : document::PageSize{595.28, 841.89};
    document::Footer footer;
    if (params.flag("numbers"))
        footer = [](int n, int count) { return std::to_string(n) + " / " + std::to_string(count); };
    document::Pdf pdf = document::pdf(document::html(html, ""), page, kMargin, footer);
    context.checkCancelled();
    Path written = pdfwork::writeNewFile(file, "pdf", "pdf", context, [&](const Path& temp) {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(pdf.bytes.data(), static_cast<std::streamsize>(pdf.bytes.size()));
        out.close();
        if (!out) throw ToolError::failed("Can\u2019t create PDF.");
    });
    return ToolResult::makeFiles({written});
}

}  // namespace

QUORVANT_MODULE_WORK("doc2pdf", convert);

}  // namespace quorvant
