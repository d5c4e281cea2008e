// Documents to PDF: Markdown, HTML, plain text and code, word-processing files and web archives
// become HTML, which the document layer lays out on numbered pages. Word, OpenDocument and RTF
// files go through pandoc, .doc files through LibreOffice Writer, each run as a program with a
// time limit and killed when the run is cancelled. Pictures the document holds or names on this
// computer travel inside the HTML as data: addresses; nothing is ever fetched from elsewhere.
#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <memory>

#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "base/WriteFailure.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/util/Base64.hpp"
#include "platform/dirs/Dirs.hpp"
#include "platform/document/Document.hpp"
#include "platform/shell/LibreOffice.hpp"
#include "platform/shell/Shell.hpp"
#include "platform/webarchive/WebArchive.hpp"
#include "tools/pdf/DocumentMarks.hpp"
#include "tools/pdf/DocumentTables.hpp"
#include "tools/pdf/OpenDocumentText.hpp"
#include "tools/pdf/PdfUtil.hpp"
#include "tools/pdf/PdfWork.hpp"
#include "tools/pdf/RtfText.hpp"
#include "tools/pdf/WordText.hpp"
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

// A folder removed with everything in it when the conversion ends.
class TempFolder {
  public:
    TempFolder() {
        std::string templ = (dirs::temporary() / "doc2pdf-XXXXXX").string();
        if (!::mkdtemp(templ.data()))
            throw ToolError::failed(withReason("Can\u2019t create a temporary folder.", errno));
        path_ = templ;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const Path& path() const { return path_; }

  private:
    Path path_;
};

void writeFile(const Path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw ToolError::failed(
            withReason("Can\u2019t create a temporary folder.", writeFailure(path, errno)));
}

// ---- Pictures ---------------------------------------------------------------------------------

// Pictures larger than this, or past this much in one document, are left out.
constexpr std::uintmax_t kMaxPictureBytes = kMaxBytes;
constexpr std::uintmax_t kMaxPicturesBytes = std::uintmax_t{128} << 20;

bool hasScheme(std::string_view address) {
    if (address.empty() || !std::isalpha(static_cast<unsigned char>(address[0]))) return false;
    for (char c : address) {
        if (c == ':') return true;
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

std::string percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() &&
            std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(
                static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

std::string entityDecoded(std::string_view s) {
    static const std::pair<std::string_view, char> entities[] = {{"&amp;", '&'},  {"&quot;", '"'},
                                                                 {"&#39;", '\''}, {"&apos;", '\''},
                                                                 {"&lt;", '<'},   {"&gt;", '>'}};
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        bool replaced = false;
        if (s[i] == '&')
            for (const auto& [name, c] : entities)
                if (s.substr(i, name.size()) == name) {
                    out.push_back(c);
                    i += name.size() - 1;
                    replaced = true;
                    break;
                }
        if (!replaced) out.push_back(s[i]);
    }
    return out;
}

const char* pictureType(std::string_view bytes) {
    if (bytes.substr(0, 4) == "\x89PNG") return "image/png";
    if (bytes.substr(0, 3) == "\xFF\xD8\xFF") return "image/jpeg";
    if (bytes.substr(0, 4) == "GIF8") return "image/gif";
    return "application/octet-stream";
}

// The picture a local address names, as a data: address; none when it names no readable file
// (or one outside `within`, when given) or the document's share of picture bytes is spent.
std::optional<std::string> localPicture(const std::string& address, const Path& base,
                                        const std::optional<Path>& within, std::uintmax_t& spent) {
    std::string path = address;
    if (asciiLower(path.substr(0, 7)) == "file://") {
        path = path.substr(7);
        // Only this computer's own files: "file:///…" or "file://localhost/…".
        if (path.rfind("localhost/", 0) == 0) path = path.substr(9);
        if (path.empty() || path[0] != '/') return std::nullopt;
    } else if (hasScheme(path) || path.rfind("//", 0) == 0) {
        return std::nullopt;  // an address elsewhere, never fetched
    }
    Path file = path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(base / file, ec)) file = percentDecoded(path);
    file = file.is_absolute() ? file : base / file;
    const Path real = std::filesystem::canonical(file, ec);
    if (ec || !std::filesystem::is_regular_file(real, ec)) return std::nullopt;
    if (within) {
        const Path root = std::filesystem::canonical(*within, ec);
        if (ec) return std::nullopt;
        const auto [r, f] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
        if (r != root.end()) return std::nullopt;
    }
    const std::uintmax_t size = std::filesystem::file_size(real, ec);
    if (ec || size == 0 || size > kMaxPictureBytes || spent + size > kMaxPicturesBytes)
        return std::nullopt;
    std::ifstream in(real, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in.good() && !in.eof()) return std::nullopt;
    spent += bytes.size();
    return "data:" + std::string(pictureType(bytes)) + ";base64," + base64::encode(bytes);
}

// The HTML with each <img> that names a picture on this computer pointing at the picture's bytes
// instead, so the layout never reads a file; pictures elsewhere are left for the layout to drop.
std::string embedPictures(const std::string& html, const Path& base,
                          const std::optional<Path>& within = std::nullopt) {
    std::string out;
    std::uintmax_t spent = 0;
    std::size_t done = 0;
    const std::string lower = asciiLower(html);
    for (std::size_t at = lower.find("<img"); at != std::string::npos;
         at = lower.find("<img", at + 4)) {
        const std::size_t close = lower.find('>', at);
        if (close == std::string::npos) break;
        // The src attribute: a name that follows white space inside this tag.
        std::size_t name = at + 4;
        for (;;) {
            name = lower.find("src", name);
            if (name == std::string::npos || name >= close) break;
            if (std::isspace(static_cast<unsigned char>(lower[name - 1]))) break;
            name += 3;
        }
        if (name == std::string::npos || name >= close) continue;
        std::size_t p = name + 3;
        while (p < close && std::isspace(static_cast<unsigned char>(html[p]))) ++p;
        if (p >= close || html[p] != '=') continue;
        ++p;
        while (p < close && std::isspace(static_cast<unsigned char>(html[p]))) ++p;
        std::size_t valueStart = p;
        std::size_t valueEnd;
        if (p < close && (html[p] == '"' || html[p] == '\'')) {
            valueEnd = html.find(html[p], p + 1);
            if (valueEnd == std::string::npos || valueEnd > close) continue;
            ++valueStart;
        } else {
            valueEnd = p;
            while (valueEnd < close && !std::isspace(static_cast<unsigned char>(html[valueEnd])))
                ++valueEnd;
        }
        const std::string address =
            entityDecoded(std::string_view(html).substr(valueStart, valueEnd - valueStart));
        if (asciiLower(address.substr(0, 5)) == "data:") continue;
        const std::optional<std::string> data = localPicture(address, base, within, spent);
        if (!data) continue;
        out.append(html, done, valueStart - done);
        out += *data;
        done = valueEnd;
    }
    out.append(html, done, std::string::npos);
    return out;
}

// ---- OpenDocument -----------------------------------------------------------------------------

// The entries of a zip file as (name, bytes), at most `limit` bytes in all; none when it is no
// zip or holds more.
std::optional<std::vector<std::pair<std::string, std::string>>> zipEntries(const Path& file,
                                                                           std::uintmax_t limit) {
    std::unique_ptr<archive, decltype(&archive_read_free)> a(archive_read_new(), archive_read_free);
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), file.c_str(), 64 * 1024) != ARCHIVE_OK)
        return std::nullopt;
    std::vector<std::pair<std::string, std::string>> entries;
    std::uintmax_t total = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return std::nullopt;
        std::string bytes;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t got = archive_read_data(a.get(), buffer, sizeof buffer);
            if (got < 0) return std::nullopt;
            if (got == 0) break;
            total += static_cast<std::uintmax_t>(got);
            if (total > limit) return std::nullopt;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        const char* name = archive_entry_pathname(entry);
        entries.emplace_back(name ? name : "", std::move(bytes));
    }
    return entries;
}

bool writeZip(const Path& file, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::unique_ptr<archive, decltype(&archive_write_free)> a(archive_write_new(),
                                                              archive_write_free);
    archive_write_set_format_zip(a.get());
    if (archive_write_open_filename(a.get(), file.c_str()) != ARCHIVE_OK) return false;
    for (const auto& [name, bytes] : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                        archive_entry_free);
        archive_entry_set_pathname(e.get(), name.c_str());
        archive_entry_set_size(e.get(), static_cast<la_int64_t>(bytes.size()));
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0600);
        if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK) return false;
        if (archive_write_data(a.get(), bytes.data(), bytes.size()) !=
            static_cast<la_ssize_t>(bytes.size()))
            return false;
    }
    return archive_write_close(a.get()) == ARCHIVE_OK;
}

// pandoc's OpenDocument reader drops a table's header rows; unwrapped, they are read as its first
// rows, their text kept and set in bold as the header cells of other documents are.
std::string withHeaderRows(const std::string& content) {
    std::string out;
    out.reserve(content.size());
    std::size_t done = 0;
    const std::string open = "<table:table-header-rows>";
    const std::string close = "</table:table-header-rows>";
    for (std::size_t at = content.find(open); at != std::string::npos;
         at = content.find(open, done)) {
        const std::size_t end = content.find(close, at);
        if (end == std::string::npos) break;
        out.append(content, done, at - done);
        std::string rows = content.substr(at + open.size(), end - at - open.size());
        // Each paragraph's text inside a bold span.
        std::string bold;
        std::size_t from = 0;
        for (std::size_t p = rows.find("<text:p"); p != std::string::npos;
             p = rows.find("<text:p", from)) {
            const std::size_t tagEnd = rows.find('>', p);
            if (tagEnd == std::string::npos) break;
            bold.append(rows, from, tagEnd + 1 - from);
            from = tagEnd + 1;
            if (rows[tagEnd - 1] == '/') continue;
            const std::size_t paragraphEnd = rows.find("</text:p>", from);
            if (paragraphEnd == std::string::npos) break;
            bold += "<text:span text:style-name=\"QuorvantHeaderCell\">";
            bold.append(rows, from, paragraphEnd - from);
            bold += "</text:span>";
            from = paragraphEnd;
        }
        bold.append(rows, from, std::string::npos);
        out += bold;
        done = end + close.size();
    }
    out.append(content, done, std::string::npos);
    if (done == 0) return content;
    const std::string style =
        "<style:style style:name=\"QuorvantHeaderCell\" style:family=\"text\">"
        "<style:text-properties fo:font-weight=\"bold\"/></style:style>";
    if (const std::size_t empty = out.find("<office:automatic-styles/>");
        empty != std::string::npos)
        out.replace(empty, 26, "<office:automatic-styles>" + style + "</office:automatic-styles>");
    else if (const std::size_t styles = out.find("</office:automatic-styles>");
             styles != std::string::npos)
        out.insert(styles, style);
    return out;
}

// The name of the XML tag that opens at `at` ('<'), and whether it closes an element ("</…>") or
// is empty ("<…/>"); `end` is past it.
struct XmlTag {
    std::string_view name;
    bool closing = false, empty = false;
    std::size_t end = 0;
};

std::optional<XmlTag> xmlTagAt(std::string_view xml, std::size_t at) {
    const std::size_t end = xml.find('>', at);
    if (end == std::string_view::npos) return std::nullopt;
    XmlTag tag;
    tag.end = end + 1;
    std::size_t from = at + 1;
    if (from < end && xml[from] == '/') tag.closing = true, ++from;
    tag.empty = xml[end - 1] == '/';
    std::size_t to = from;
    while (to < end && !std::isspace(static_cast<unsigned char>(xml[to])) && xml[to] != '/') ++to;
    tag.name = xml.substr(from, to - from);
    return tag;
}

// Past the element that opens at `at`: its matching end tag.
std::size_t pastElement(std::string_view xml, std::size_t at) {
    const std::optional<XmlTag> first = xmlTagAt(xml, at);
    if (!first) return xml.size();
    if (first->empty) return first->end;
    int depth = 0;
    for (std::size_t i = at; i != std::string_view::npos && i < xml.size(); i = xml.find('<', i)) {
        const std::optional<XmlTag> tag = xmlTagAt(xml, i);
        if (!tag) break;
        if (tag->name == first->name && !tag->empty) depth += tag->closing ? -1 : 1;
        i = tag->end;
        if (depth == 0) return i;
    }
    return xml.size();
}

// The XML of a word-processing file with the text of each text box (`box`, inside a shape
// `wrappers` name, the outermost of which goes) standing as paragraphs of their own after the
// paragraph (`paragraphs`) that holds the shape: pandoc leaves text boxes out, and with them words
// the document shows.
std::string withTextBoxesAfter(std::string_view xml,
                               const std::vector<std::string_view>& paragraphs,
                               std::string_view box,
                               const std::vector<std::string_view>& wrappers) {
    const auto named = [](const std::vector<std::string_view>& names, std::string_view name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::string out;
    std::string pending;            // text boxes waiting for the end of their paragraph
    std::vector<std::size_t> open;  // the shapes open inside the paragraph, where they start
    int depth = 0;
    std::size_t done = 0;
    bool changed = false;
    for (std::size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i)) {
        const std::optional<XmlTag> tag = xmlTagAt(xml, i);
        if (!tag) break;
        if (named(paragraphs, tag->name) && !tag->empty) {
            depth += tag->closing ? -1 : 1;
            if (tag->closing && depth == 0 && !pending.empty()) {
                out.append(xml.substr(done, tag->end - done));
                out += pending;
                pending.clear();
                done = tag->end;
            }
        } else if (named(wrappers, tag->name) && !tag->empty) {
            if (!tag->closing) open.push_back(i);
            if (tag->closing && !open.empty()) open.pop_back();
        } else if (tag->name == box && !tag->closing && !tag->empty && !open.empty()) {
            const std::size_t shape = open.front();
            const std::size_t shapeEnd = pastElement(xml, shape);
            const std::size_t boxEnd = pastElement(xml, i);
            const std::size_t close = xml.rfind('<', boxEnd - 1);
            const std::string_view text =
                close > tag->end ? xml.substr(tag->end, close - tag->end) : std::string_view();
            out.append(xml.substr(done, shape - done));
            if (depth > 0)
                pending.append(text);
            else
                out.append(text);
            done = shapeEnd;
            open.clear();
            changed = true;
            i = shapeEnd;
            continue;
        }
        i = tag->end;
    }
    if (!changed) return std::string(xml);
    out.append(xml.substr(done));
    return out + pending;
}

// A Word document whose drawings each end their run: pandoc drops the text that follows a drawing
// inside one run (LibreOffice writes a picture and the words after it so, the picture inside
// mc:AlternateContent when it is placed beside the text). The rest of the run goes on in a run of
// its own, with the same character properties.
std::string withDrawingsEndingRuns(std::string_view xml) {
    std::string out;
    std::size_t done = 0;
    std::string_view properties;  // the <w:rPr> of the run being read
    for (std::size_t i = xml.find('<'); i != std::string_view::npos; i = xml.find('<', i)) {
        const std::optional<XmlTag> tag = xmlTagAt(xml, i);
        if (!tag) break;
        if (tag->name == "w:r" && !tag->closing) properties = {};
        if (tag->name == "w:rPr" && !tag->closing && properties.empty()) {
            const std::size_t end = pastElement(xml, i);
            properties = xml.substr(i, end - i);
            i = end;
            continue;
        }
        if ((tag->name == "w:drawing" || tag->name == "mc:AlternateContent" ||
             tag->name == "w:pict") &&
            !tag->closing && !tag->empty) {
            const std::size_t end = pastElement(xml, i);
            // Only inside a run, with more of the run after it.
            const std::optional<XmlTag> next =
                end < xml.size() && xml[end] == '<' ? xmlTagAt(xml, end) : std::nullopt;
            if (next && !next->closing && next->name.substr(0, 2) == "w:") {
                out.append(xml.substr(done, end - done));
                out += "</w:r><w:r>";
                out.append(properties);
                done = end;
            }
            i = end;
            continue;
        }
        i = tag->end;
    }
    if (done == 0) return std::string(xml);
    out.append(xml.substr(done));
    return out;
}

// ---- Converter programs -----------------------------------------------------------------------

// A word-processing file as HTML through pandoc, which reads no other file (sandbox); the
// pictures it holds are written into `media` and embedded from there.
std::string pandocHtml(const Path& file, const std::string& format, const Path& shown,
                       const ToolContext& context) {
    checkSize(file);
    TempFolder work;
    Path input = std::filesystem::absolute(file);
    // The tables as the file draws them, laid over pandoc's.
    std::vector<tables::Table> drawn;
    if (format == "rtf") {
        input = work.path() / "document.rtf";
        const std::string plain = rtf::forPandoc(readBytes(file));
        drawn = rtf::tables(plain);
        writeFile(input, plain);
    } else if (format == "odt") {
        if (auto entries = zipEntries(file, std::uintmax_t{256} << 20)) {
            bool changed = false;
            std::string styles;
            for (const auto& [name, bytes] : *entries)
                if (name == "styles.xml") styles = bytes;
            for (auto& [name, bytes] : *entries)
                if (name == "content.xml") {
                    std::string mended =
                        odt::marked(withTextBoxesAfter(withHeaderRows(bytes), {"text:p", "text:h"},
                                                       "draw:text-box", {"draw:frame"}),
                                    styles);
                    changed = mended != bytes;
                    bytes = std::move(mended);
                    drawn = tables::fromOpenDocument(bytes);
                }
            if (changed && writeZip(work.path() / "document.odt", *entries))
                input = work.path() / "document.odt";
        }
    } else if (format == "docx") {
        if (auto entries = zipEntries(file, std::uintmax_t{256} << 20)) {
            std::string styles, numbering, settings;
            word::Parts parts;
            for (const auto& [name, bytes] : *entries) {
                if (name == "word/styles.xml") styles = bytes;
                if (name == "word/numbering.xml") numbering = bytes;
                if (name == "word/settings.xml") settings = bytes;
                if (name == "word/document.xml") parts.document = bytes;
                if (name == "word/footnotes.xml") parts.footnotes = bytes;
                if (name == "word/endnotes.xml") parts.endnotes = bytes;
            }
            // A shape is written twice, for readers that know drawings and for those that don't
            // (mc:Choice, mc:Fallback); the whole of it goes.
            parts.document = withTextBoxesAfter(parts.document, {"w:p"}, "w:txbxContent",
                                                {"mc:AlternateContent", "w:drawing", "w:pict"});
            parts = word::marked(std::move(parts), styles, numbering, settings);
            parts.document = withDrawingsEndingRuns(parts.document);
            bool changed = false;
            for (auto& [name, bytes] : *entries) {
                const std::string* mended = name == "word/document.xml"    ? &parts.document
                                            : name == "word/footnotes.xml" ? &parts.footnotes
                                            : name == "word/endnotes.xml"  ? &parts.endnotes
                                                                           : nullptr;
                if (!mended || *mended == bytes) continue;
                bytes = *mended;
                changed = true;
            }
            drawn = tables::fromWord(parts.document, styles);
            if (changed && writeZip(work.path() / "document.docx", *entries))
                input = work.path() / "document.docx";
        }
    }
    const Path media = work.path() / "media";
    // An absolute path: a name that starts with "-" stays a file name.
    const std::string html = marks::applied(
        tables::applied(runProgram(kPandoc,
                                   {"--sandbox", "-f", format, "-t", "html", "--wrap=none",
                                    "--extract-media=" + media.string(), "--", input.string()},
                                   "pandoc", shown, context),
                        drawn));
    return embedPictures(html, media, media);
}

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
    // Writer saves the pictures beside the page.
    return embedPictures(utf8::repair(readBytes(html)), out, out);
}

std::string extensionOf(const Path& file) {
    std::string e = file.extension().string();
    if (!e.empty()) e.erase(0, 1);
    return asciiLower(e);
}

// The document as the HTML body the layout reads.
std::string body(const Path& file, const ToolContext& context) {
    const std::string e = extensionOf(file);
    // Pictures a page names are found beside it.
    const Path folder = std::filesystem::absolute(file).parent_path();
    if (e == "md" || e == "markdown") return embedPictures(Markdown::html(readUtf8(file)), folder);
    if (e == "html" || e == "htm") return embedPictures(readUtf8(file), folder);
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
        errno = 0;
        out.write(pdf.bytes.data(), static_cast<std::streamsize>(pdf.bytes.size()));
        out.close();
        if (!out)
            throw ToolError::failed(
                withReason("Can\u2019t create PDF.", writeFailure(temp, errno)));
    });
    return ToolResult::makeFiles({written});
}

}  // namespace

QUORVANT_MODULE_WORK("doc2pdf", {"convert", convert});

}  // namespace quorvant
