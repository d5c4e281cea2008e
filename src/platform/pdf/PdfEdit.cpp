#include "platform/pdf/PdfEdit.hpp"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <qpdf/Pl_Flate.hh>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "base/Temporary.hpp"
#include "base/ToolError.hpp"
#include "base/WriteFailure.hpp"
#include "platform/pdf/PdfQpdf.hpp"

namespace quorvant {

namespace {

ToolError cannotWrite(const std::string& shownName) {
    return ToolError::failed("Couldn\u2019t write " + shownName + ".");
}

// The document information dictionary, made when `create` and missing.
QPDFObjectHandle information(QPDF& q, bool create) {
    QPDFObjectHandle trailer = q.getTrailer();
    QPDFObjectHandle info = trailer.getKey("/Info");
    if (info.isDictionary() || !create) return info;
    info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
    return info;
}

std::string shownValue(QPDFObjectHandle value) {
    if (value.isString()) return value.getUTF8Value();
    if (value.isName()) return value.getName().substr(1);
    return value.unparse();
}

// Days from 1970-01-01 to a day of the proleptic Gregorian calendar (month 1–12).
long long daysFromCivil(long long y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string baseFontName(std::string name) {
    if (!name.empty() && name.front() == '/') name.erase(0, 1);
    const std::size_t plus = name.find('+');
    if (plus != std::string::npos) name.erase(0, plus + 1);
    return name;
}

// Decoded image samples, refused past the size the image declares: a small stream may inflate
// to far more than any picture needs.
class Samples : public Pipeline {
  public:
    explicit Samples(std::size_t limit) : Pipeline("samples", nullptr), limit_(limit) {
        bytes.reserve(limit);
    }
    void write(unsigned char const* data, size_t length) override {
        if (failed || length > limit_ - bytes.size()) {
            failed = true;
            return;
        }
        bytes.insert(bytes.end(), data, data + length);
    }
    void finish() override {}

    std::vector<std::uint8_t> bytes;
    bool failed = false;

  private:
    std::size_t limit_;
};

constexpr const char* kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kDcNamespace = "http://purl.org/dc/elements/1.1/";
constexpr const char* kPdfNamespace = "http://ns.adobe.com/pdf/1.3/";
constexpr const char* kXmpNamespace = "http://ns.adobe.com/xap/1.0/";

// Text as XML character data or an attribute value; characters XML does not allow are dropped.
std::string xmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (u >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            out.push_back(c);
    }
    return out;
}

bool isXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The prefixes the packet binds to `uri` (xmlns:p="uri").
std::vector<std::string> xmlPrefixes(const std::string& xml, const std::string& uri) {
    std::vector<std::string> prefixes;
    for (std::size_t at = xml.find("xmlns:"); at != std::string::npos;
         at = xml.find("xmlns:", at + 6)) {
        const std::size_t equals = xml.find('=', at);
        if (equals == std::string::npos) break;
        std::string prefix = xml.substr(at + 6, equals - at - 6);
        while (!prefix.empty() && isXmlBlank(prefix.back())) prefix.pop_back();
        std::size_t quote = equals + 1;
        while (quote < xml.size() && isXmlBlank(xml[quote])) ++quote;
        if (quote >= xml.size() || (xml[quote] != '"' && xml[quote] != '\'')) continue;
        const std::size_t end = xml.find(xml[quote], quote + 1);
        if (end == std::string::npos) break;
        if (xml.compare(quote + 1, end - quote - 1, uri) == 0 &&
            std::find(prefixes.begin(), prefixes.end(), prefix) == prefixes.end())
            prefixes.push_back(prefix);
    }
    return prefixes;
}

// Where the tag that starts at `open` ends (just past its ">"), quoted values skipped.
std::size_t tagEnd(const std::string& xml, std::size_t open) {
    char quote = 0;
    for (std::size_t i = open + 1; i < xml.size(); ++i) {
        if (quote) {
            if (xml[i] == quote) quote = 0;
        } else if (xml[i] == '"' || xml[i] == '\'') {
            quote = xml[i];
        } else if (xml[i] == '>') {
            return i + 1;
        }
    }
    return std::string::npos;
}

// Removes every property `name` (a qualified name) from the packet, whether written as an
// element or as an attribute of its description, and counts them in `removed`. False when the
// packet is not what it should be.
bool removeXmpProperty(std::string& xml, const std::string& name, int& removed) {
    // Elements: <name …>…</name> or <name …/>.
    for (std::size_t at = xml.find("<" + name); at != std::string::npos;
         at = xml.find("<" + name, at)) {
        const std::size_t after = at + 1 + name.size();
        if (after >= xml.size()) return false;
        if (!isXmlBlank(xml[after]) && xml[after] != '>' && xml[after] != '/') {
            at = after;
            continue;
        }
        std::size_t end = tagEnd(xml, at);
        if (end == std::string::npos) return false;
        if (xml[end - 2] != '/') {
            const std::size_t close = xml.find("</" + name, end);
            if (close == std::string::npos) return false;
            end = xml.find('>', close);
            if (end == std::string::npos) return false;
            ++end;
        }
        xml.erase(at, end - at);
        ++removed;
    }
    // Attributes: name="…" inside a tag.
    for (std::size_t at = xml.find(name); at != std::string::npos; at = xml.find(name, at)) {
        std::size_t equals = at + name.size();
        while (equals < xml.size() && isXmlBlank(xml[equals])) ++equals;
        const std::size_t open = xml.rfind('<', at);
        const std::size_t shut = xml.rfind('>', at);
        const bool inTag = open != std::string::npos && (shut == std::string::npos || shut < open);
        if (at == 0 || !isXmlBlank(xml[at - 1]) || !inTag || equals >= xml.size() ||
            xml[equals] != '=') {
            at += name.size();
            continue;
        }
        std::size_t quote = equals + 1;
        while (quote < xml.size() && isXmlBlank(xml[quote])) ++quote;
        if (quote >= xml.size() || (xml[quote] != '"' && xml[quote] != '\'')) return false;
        const std::size_t end = xml.find(xml[quote], quote + 1);
        if (end == std::string::npos) return false;
        std::size_t start = at;
        while (start > 0 && isXmlBlank(xml[start - 1])) --start;
        xml.erase(start, end + 1 - start);
        xml.insert(start, " ");
        at = start + 1;
        ++removed;
    }
    return true;
}

// The XMP properties that repeat a document information entry. The current ones are written
// whenever the entry is; the PDF schema's old copies of title, author, subject, creator and
// dates, which some writers still add and readers still show, only where the packet had them.
struct XmpProperty {
    const char* schema;
    const char* name;
    bool current;
};
std::vector<XmpProperty> xmpPropertiesOf(const std::string& key) {
    if (key == "Title") return {{kDcNamespace, "title", true}, {kPdfNamespace, "Title", false}};
    if (key == "Author") return {{kDcNamespace, "creator", true}, {kPdfNamespace, "Author", false}};
    if (key == "Subject")
        return {{kDcNamespace, "description", true}, {kPdfNamespace, "Subject", false}};
    // Keywords as one text, and as the list Dublin Core keeps them in.
    if (key == "Keywords")
        return {{kPdfNamespace, "Keywords", true}, {kDcNamespace, "subject", true}};
    if (key == "Creator")
        return {{kXmpNamespace, "CreatorTool", true}, {kPdfNamespace, "Creator", false}};
    if (key == "Producer") return {{kPdfNamespace, "Producer", true}};
    if (key == "CreationDate")
        return {{kXmpNamespace, "CreateDate", true}, {kPdfNamespace, "CreationDate", false}};
    if (key == "ModDate")
        return {{kXmpNamespace, "ModifyDate", true}, {kPdfNamespace, "ModDate", false}};
    return {};
}

// A PDF date ("D:YYYYMMDDHHmmSS" with "Z" or "+HH'mm'") as XMP writes dates
// ("YYYY-MM-DDTHH:mm:SS+HH:mm"), as far as it is given; empty when it is no such date.
std::string xmpDate(const std::string& pdfDate) {
    std::size_t at = pdfDate.rfind("D:", 0) == 0 ? 2 : 0;
    std::string digits;
    while (at < pdfDate.size() && std::isdigit(static_cast<unsigned char>(pdfDate[at])) &&
           digits.size() < 14)
        digits += pdfDate[at++];
    if (digits.size() < 4 || digits.size() % 2 != 0) return {};
    std::string out = digits.substr(0, 4);
    static const char* const separators[] = {"-", "-", "T", ":", ":"};
    for (std::size_t i = 4, k = 0; i < digits.size(); i += 2, ++k)
        out += separators[k] + digits.substr(i, 2);
    if (digits.size() == 10) out += ":00";
    if (at < pdfDate.size() && digits.size() >= 10) {
        const char sign = pdfDate[at];
        std::string zone;
        for (std::size_t i = at + 1; i < pdfDate.size(); ++i)
            if (std::isdigit(static_cast<unsigned char>(pdfDate[i]))) zone += pdfDate[i];
        if (sign == 'Z')
            out += "Z";
        else if ((sign == '+' || sign == '-') && (zone.size() == 2 || zone.size() == 4))
            out += sign + zone.substr(0, 2) + ":" + (zone.size() == 4 ? zone.substr(2) : "00");
    }
    return out;
}

std::string xmpValue(const std::string& rdf, const std::string& name, const std::string& value) {
    const std::string li = "<" + rdf + ":li";
    const std::string endLi = "</" + rdf + ":li>";
    if (name == "title" || name == "description")
        return "<" + rdf + ":Alt>" + li + " xml:lang=\"x-default\">" + xmlText(value) + endLi +
               "</" + rdf + ":Alt>";
    if (name == "creator")
        return "<" + rdf + ":Seq>" + li + ">" + xmlText(value) + endLi + "</" + rdf + ":Seq>";
    if (name == "CreateDate" || name == "ModifyDate" || name == "CreationDate" || name == "ModDate")
        return xmpDate(value);
    if (name == "subject") {
        // The keywords are the pieces of the text between commas, trimmed.
        std::string items;
        for (std::size_t start = 0; !value.empty() && start <= value.size();) {
            std::size_t end = value.find(',', start);
            if (end == std::string::npos) end = value.size();
            std::string piece = value.substr(start, end - start);
            const std::size_t first = piece.find_first_not_of(' ');
            piece = first == std::string::npos
                        ? std::string()
                        : piece.substr(first, piece.find_last_not_of(' ') - first + 1);
            items += li + ">" + xmlText(piece) + endLi;
            start = end + 1;
        }
        return "<" + rdf + ":Bag>" + items + "</" + rdf + ":Bag>";
    }
    return xmlText(value);
}

// The catalogue's XMP repeats the document information; a reader trusts either. Every property
// that repeats the entry is written anew so both say the same. A packet that cannot be read that
// far is removed rather than left contradicting the information (and claiming a conformance,
// PDF/A say, that it no longer has).
void setXmpProperty(QPDF& q, const std::string& key, const std::string& value) {
    const std::vector<XmpProperty> properties = xmpPropertiesOf(key);
    if (properties.empty()) return;
    QPDFObjectHandle root = q.getRoot();
    if (!root.isDictionary()) return;
    QPDFObjectHandle metadata = root.getKey("/Metadata");
    if (!metadata.isStream()) return;
    try {
        std::shared_ptr<Buffer> data = metadata.getStreamData(qpdf_dl_generalized);
        std::string xml(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        const std::vector<std::string> rdfPrefixes = xmlPrefixes(xml, kRdfNamespace);
        const std::string rdf = rdfPrefixes.empty() ? "rdf" : rdfPrefixes.front();
        const std::size_t end = xml.rfind("</" + rdf + ":RDF");
        if (rdfPrefixes.empty() || end == std::string::npos) throw std::runtime_error("no RDF");
        std::string description = "<" + rdf + ":Description " + rdf + ":about=\"\"";
        std::string body;
        std::set<std::string> declared;
        for (const XmpProperty& property : properties) {
            int removed = 0;
            for (const std::string& prefix : xmlPrefixes(xml, property.schema))
                if (!removeXmpProperty(xml, prefix + ":" + property.name, removed))
                    throw std::runtime_error("unreadable XMP");
            const std::string schema = property.schema;
            const std::string text = xmpValue(rdf, property.name, value);
            // A date that is no PDF date has no XMP form: the old one goes all the same.
            if ((!property.current && removed == 0) || (text.empty() && !value.empty())) continue;
            const std::string prefix = schema == kDcNamespace    ? "dc"
                                       : schema == kXmpNamespace ? "xmp"
                                                                 : "pdf";
            if (declared.insert(prefix).second)
                description += " xmlns:" + prefix + "=\"" + schema + "\"";
            body += "<" + prefix + ":" + property.name + ">" + text + "</" + prefix + ":" +
                    property.name + ">";
        }
        if (!body.empty())
            xml.insert(xml.rfind("</" + rdf + ":RDF"),
                       description + ">" + body + "</" + rdf + ":Description>\n");
        metadata.replaceStreamData(xml, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        root.removeKey("/Metadata");
    }
}

}  // namespace

void pdfWriteEncrypted(const PdfDocument& doc, const Path& to, const std::string& shownName,
                       const std::string& user, const std::string& owner, PdfPermissions allowed) {
    try {
        QPDFWriter w(*doc.impl()->qpdf);
        w.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, allowed.copy, allowed.edit,
                                    allowed.edit, allowed.edit, allowed.edit,
                                    allowed.print ? qpdf_r3p_full : qpdf_r3p_none, true);
        errno = 0;
        pdfqpdf::writeChecked(w, to);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw pdfqpdf::writeFailed(shownName, to);
    }
}

void pdfProtectLike(const PdfDocument& source, const Path& file, const std::string& shownName) {
    QPDF& protection = *source.impl()->qpdf;
    if (!protection.isEncrypted()) return;
    std::shared_ptr<QPDF> copy = pdfqpdf::newQpdf();
    // Written beside the file, then put in its place.
    Path protectedFile;
    try {
        copy->processFile(file.c_str());
        protectedFile = temporary::name(file.parent_path());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw cannotWrite(shownName);
    }
    try {
        pdfqpdf::write(*copy, protectedFile, shownName, {}, &protection);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(protectedFile, ignored);
        throw;
    }
    std::error_code ec;
    std::filesystem::rename(protectedFile, file, ec);
    if (ec) {
        const int err = ec.value();
        std::filesystem::remove(protectedFile, ec);
        throw ToolError::failed(withReason("Couldn\u2019t write " + shownName + ".", err));
    }
}

namespace {

// The bookmarks at the top of the outline. A damaged file may lead an item's /Next back to an
// item already counted: the count ends there instead of going round for ever.
int topLevelBookmarks(QPDF& q) {
    QPDFObjectHandle outlines = q.getRoot().getKey("/Outlines");
    if (!outlines.isDictionary()) return 0;
    std::set<QPDFObjGen> counted;
    int count = 0;
    for (QPDFObjectHandle item = outlines.getKey("/First"); item.isDictionary();
         item = item.getKey("/Next")) {
        if (item.isIndirect() && !counted.insert(item.getObjGen()).second) break;
        ++count;
    }
    return count;
}

}  // namespace

PdfStructure pdfStructure(const PdfDocument& doc) {
    QPDF& q = *doc.impl()->qpdf;
    PdfStructure s;
    // Damaged objects show up only when read: each part that cannot be read counts as absent.
    try {
        s.version = q.getPDFVersion();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    try {
        s.encrypted = q.isEncrypted();
        s.allowsCopy = q.allowExtractAll();
        s.allowsPrint = q.allowPrintLowRes();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    try {
        s.outlineTopLevel = topLevelBookmarks(q);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    try {
        QPDFObjectHandle info = information(q, false);
        if (info.isDictionary())
            for (const std::string& key : info.getKeys()) {
                try {
                    QPDFObjectHandle value = info.getKey(key);
                    PdfStructure::Information entry{key.substr(1), shownValue(value), {}};
                    if (value.isString()) entry.moment = pdfDateMoment(entry.value);
                    s.information.push_back(std::move(entry));
                } catch (const std::bad_alloc&) {
                    throw;
                } catch (const std::exception&) {
                }
            }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    for (const QPDFPageObjectHelper& helper : doc.impl()->pages) {
        PdfStructure::Page page;
        try {
            QPDFPageObjectHelper p = helper;
            QPDFObjectHandle media = p.getAttribute("/MediaBox", false);
            if (media.isRectangle()) {
                auto r = media.getArrayAsRectangle();
                page.mediaBox = {std::fabs(r.urx - r.llx), std::fabs(r.ury - r.lly)};
            }
            QPDFObjectHandle resources = p.getAttribute("/Resources", false);
            if (resources.isDictionary()) {
                QPDFObjectHandle fonts = resources.getKey("/Font");
                if (fonts.isDictionary())
                    for (const std::string& key : fonts.getKeys()) {
                        QPDFObjectHandle font = fonts.getKey(key);
                        if (!font.isDictionary()) continue;
                        QPDFObjectHandle base = font.getKey("/BaseFont");
                        if (base.isName()) page.fonts.push_back(baseFontName(base.getName()));
                    }
                QPDFObjectHandle xobjects = resources.getKey("/XObject");
                if (xobjects.isDictionary())
                    page.xobjects = static_cast<int>(xobjects.getKeys().size());
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
        }
        s.pages.push_back(std::move(page));
    }
    return s;
}

std::optional<double> pdfDateMoment(const std::string& text) {
    std::size_t at = text.rfind("D:", 0) == 0 ? 2 : 0;
    // `count` digits at the cursor as a number; none when they are not all there.
    auto digits = [&](int count) -> std::optional<int> {
        if (at + count > text.size()) return std::nullopt;
        int n = 0;
        for (int i = 0; i < count; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        at += count;
        return n;
    };
    auto isDigit = [&] { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    const std::optional<int> year = digits(4);
    if (!year) return std::nullopt;
    // Month and day default to 1, the clock to 0; each part needs the ones before it.
    int fields[5] = {1, 1, 0, 0, 0};
    for (int& field : fields) {
        if (!isDigit()) break;
        const std::optional<int> n = digits(2);
        if (!n) return std::nullopt;
        field = *n;
    }
    const auto [month, day, hour, minute, second] = fields;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    if (month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && leap ? 1 : 0) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    long long offset = 0;
    if (at < text.size()) {
        const char sign = text[at++];
        if (sign == 'Z' || sign == 'z') {
            // Writers often follow Z with the empty offset "00'00'" or a lone apostrophe.
        } else if (sign != '+' && sign != '-') {
            return std::nullopt;
        }
        int hours = 0, minutes = 0;
        if (isDigit()) {
            const std::optional<int> h = digits(2);
            if (!h || *h > 23) return std::nullopt;
            hours = *h;
            if (at < text.size() && text[at] == '\'') ++at;
            if (isDigit()) {
                const std::optional<int> m = digits(2);
                if (!m || *m > 59) return std::nullopt;
                minutes = *m;
            }
        }
        if (at < text.size() && text[at] == '\'') ++at;
        if (at != text.size()) return std::nullopt;
        offset = (hours * 60LL + minutes) * 60 * (sign == '-' ? -1 : 1);
    }
    const long long days = daysFromCivil(*year, month, day);
    return static_cast<double>(days * 86400 + hour * 3600LL + minute * 60LL + second - offset);
}

void pdfSetInformation(PdfDocument& doc, const std::string& key, const std::string& value) {
    QPDF& q = *doc.impl()->qpdf;
    information(q, true).replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));
    setXmpProperty(q, key, value);
}

void pdfStripInformation(PdfDocument& doc) {
    QPDF& q = *doc.impl()->qpdf;
    QPDFObjectHandle info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    info.replaceKey("/Producer", QPDFObjectHandle::newUnicodeString(""));
    info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(""));
    q.getTrailer().replaceKey("/Info", info);
    QPDFObjectHandle root = q.getRoot();
    if (root.isDictionary()) root.removeKey("/Metadata");
}

namespace {

// Whether each sheet shows the page of its own number and nothing else.
bool onePagePerSheet(const std::vector<PdfSheet>& sheets, std::size_t pages) {
    if (sheets.size() != pages) return false;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].placed.size() != 1 || sheets[i].placed[0].page != static_cast<int>(i))
            return false;
    return true;
}

// Each page of the document becomes its sheet: its drawing, clipped to what a viewer showed, is
// moved and scaled into place, and its annotations and form fields follow it. The document stays
// itself, with its outline, names, labels and protection.
void resizeInPlace(const PdfDocument& source, const std::vector<PdfSheet>& sheets,
                   const std::function<void()>& between) {
    QPDF& in = *source.impl()->qpdf;
    if (!source.impl()->inheritedPushed) {
        in.pushInheritedAttributesToPage();
        source.impl()->inheritedPushed = true;
    }
    QPDFAcroFormDocumentHelper forms(in);
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (between) between();
        QPDFPageObjectHelper page = source.impl()->pages[i];
        const PdfRect& to = sheets[i].placed[0].target;
        const PdfSize size = pdfqpdf::visibleSize(page);
        if (!(size.width > 0) || !(size.height > 0) || !(to.width > 0) || !(to.height > 0))
            continue;
        // The form a viewer would show, for its box and the turn it undoes; only the matrices
        // are used, the page's drawing stays where it is.
        QPDFObjectHandle form = page.getFormXObjectForPage(true);
        const QPDFObjectHandle::Rectangle rect(to.x, to.y, to.x + to.width, to.y + to.height);
        QPDFMatrix placed(page.getMatrixForFormXObjectPlacement(form, rect, false, true, true));
        QPDFObjectHandle formMatrix = form.getDict().getKey("/Matrix");
        if (formMatrix.isMatrix()) placed.concat(QPDFMatrix(formMatrix.getArrayAsMatrix()));
        const QPDFObjectHandle::Rectangle box =
            form.getDict().getKey("/BBox").getArrayAsRectangle();
        page.addPageContents(
            in.newStream("q " + placed.unparse() + " cm " + QUtil::double_to_string(box.llx) + " " +
                         QUtil::double_to_string(box.lly) + " " +
                         QUtil::double_to_string(box.urx - box.llx) + " " +
                         QUtil::double_to_string(box.ury - box.lly) + " re W n\nq\n"),
            true);
        page.addPageContents(in.newStream("\nQ\nQ\n"), false);

        QPDFObjectHandle object = page.getObjectHandle();
        QPDFObjectHandle annots = object.getKey("/Annots");
        if (annots.isArray() && annots.getArrayNItems() > 0) {
            std::vector<QPDFObjectHandle> moved;
            std::vector<QPDFObjectHandle> newFields;
            std::set<QPDFObjGen> oldFields;
            forms.transformAnnotations(annots, moved, newFields, oldFields, placed);
            object.replaceKey("/Annots", QPDFObjectHandle::newArray(moved));
            forms.removeFormFields(oldFields);
            forms.addAndRenameFormFields(newFields);
        }
        for (const char* key : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox", "/Rotate"})
            object.removeKey(key);
        object.replaceKey("/MediaBox",
                          QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(
                              0, 0, sheets[i].size.width, sheets[i].size.height)));
    }
}

}  // namespace

void pdfImpose(const PdfDocument& source, const std::vector<PdfSheet>& sheets, const Path& to,
               const std::string& shownName, const std::function<void()>& between) {
    QPDF& in = *source.impl()->qpdf;
    pdfqpdf::checkContentSize(in);
    if (onePagePerSheet(sheets, source.impl()->pages.size())) {
        try {
            resizeInPlace(source, sheets, between);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const ToolError&) {
            throw;
        } catch (const std::exception&) {
            throw cannotWrite(shownName);
        }
        pdfqpdf::write(in, to, shownName, in.getPDFVersion(), &in);
        return;
    }
    std::vector<QPDFPageObjectHelper> pages = pdfqpdf::flattenedPages(in);
    std::shared_ptr<QPDF> out = pdfqpdf::newQpdf();
    out->emptyPDF();
    // Each source page becomes one form, shared by every sheet that shows it.
    std::map<int, QPDFObjectHandle> forms;
    for (const PdfSheet& sheet : sheets) {
        if (between) between();
        try {
            const QPDFObjectHandle::Rectangle media(0, 0, sheet.size.width, sheet.size.height);
            QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
            QPDFObjectHandle target = out->makeIndirectObject(QPDFObjectHandle::newDictionary());
            target.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
            target.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle(media));
            target.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
            target.getKey("/Resources").replaceKey("/XObject", xobjects);
            QPDFPageObjectHelper placed(target);
            std::string content;
            int k = 0;
            for (const PdfPlacement& p : sheet.placed) {
                if (p.page < 0 || p.page >= static_cast<int>(pages.size())) continue;
                if (!(p.target.width > 0) || !(p.target.height > 0)) continue;
                try {
                    auto found = forms.find(p.page);
                    if (found == forms.end())
                        found = forms
                                    .emplace(p.page, out->copyForeignObject(
                                                         pages[p.page].getFormXObjectForPage(true)))
                                    .first;
                    const PdfSize size = pdfqpdf::visibleSize(pages[p.page]);
                    if (!(size.width > 0) || !(size.height > 0)) continue;
                    const std::string name = "/Fx" + std::to_string(k++);
                    xobjects.replaceKey(name, found->second);
                    const QPDFObjectHandle::Rectangle rect(p.target.x, p.target.y,
                                                           p.target.x + p.target.width,
                                                           p.target.y + p.target.height);
                    content.append(
                        placed.placeFormXObject(found->second, name, rect, false, true, true));
                    content.push_back('\n');
                } catch (const std::bad_alloc&) {
                    throw;
                } catch (const std::exception&) {
                    // A page that cannot be read leaves its place empty.
                }
            }
            target.replaceKey("/Contents", out->newStream(content));
            QPDFPageDocumentHelper(*out).addPage(placed, false);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            throw cannotWrite(shownName);
        }
    }
    // The sheets are the same document laid out anew: protected as it was.
    pdfqpdf::write(*out, to, shownName, in.getPDFVersion(), &in);
}

namespace {

// One image on its way to a replacement. Workers see only this, never a qpdf object.
struct RecodeJob {
    PdfRawImage raw;
    // The stream's bytes still Flate-compressed, inflated by the worker; none when `raw`
    // already holds the samples.
    std::shared_ptr<Buffer> packed;
    std::size_t stored = 0;
    std::int64_t pixels = 0;
    std::optional<PdfJpegImage> result;
    std::exception_ptr error;
    bool done = false;
};

bool isFilter(QPDFObjectHandle filter, const std::string& name) {
    return (filter.isName() && filter.getName() == name) ||
           (filter.isArray() && filter.getArrayNItems() == 1 && filter.getArrayItem(0).isName() &&
            filter.getArrayItem(0).getName() == name);
}

// Reads what the image's dictionary and stream hold, on the document's thread; nothing when
// the image is one to leave alone.
std::unique_ptr<RecodeJob> prepareRecode(QPDFObjectHandle image, PdfSize page,
                                         std::int64_t maxPixels) {
    auto job = std::make_unique<RecodeJob>();
    PdfRawImage& raw = job->raw;
    QPDFObjectHandle dict = image.getDict();
    QPDFObjectHandle bits = dict.getKey("/BitsPerComponent");
    QPDFObjectHandle space = dict.getKey("/ColorSpace");
    QPDFObjectHandle w = dict.getKey("/Width");
    QPDFObjectHandle h = dict.getKey("/Height");
    // Masks, decode arrays and colour-key masking depend on exact sample values, which JPEG does
    // not keep.
    if (!bits.isInteger() || bits.getIntValue() != 8 || !space.isName() || !w.isInteger() ||
        !h.isInteger() || dict.hasKey("/Decode") || dict.hasKey("/Mask") ||
        dict.getKey("/ImageMask").isBool())
        return nullptr;
    if (space.getName() == "/DeviceRGB")
        raw.channels = 3;
    else if (space.getName() == "/DeviceGray")
        raw.channels = 1;
    else
        return nullptr;
    const long long width = w.getIntValue();
    const long long height = h.getIntValue();
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || width * height > maxPixels)
        return nullptr;
    raw.width = static_cast<int>(width);
    raw.height = static_cast<int>(height);
    raw.page = page;
    job->pixels = width * height;
    QPDFObjectHandle filter = dict.getKey("/Filter");
    raw.jpeg = isFilter(filter, "/DCTDecode");
    // Plain Flate data is inflated by the worker; anything else qpdf decodes here.
    if (isFilter(filter, "/FlateDecode") && dict.getKey("/DecodeParms").isNull()) {
        job->packed = image.getRawStreamData();
        if (!job->packed || job->packed->getSize() == 0) return nullptr;
    } else {
        const std::size_t expected = static_cast<std::size_t>(width) * height * raw.channels;
        Samples data(expected);
        if (!image.pipeStreamData(&data, 0, qpdf_dl_all, true) || data.failed ||
            data.bytes.size() != expected)
            return nullptr;
        raw.samples = std::move(data.bytes);
    }
    // The stored size as the file states it; reading the data only to measure it costs as much
    // as decoding.
    QPDFObjectHandle length = dict.getKey("/Length");
    job->stored = length.isInteger() && length.getIntValue() > 0
                      ? static_cast<std::size_t>(length.getIntValue())
                  : job->packed ? job->packed->getSize()
                                : image.getRawStreamData()->getSize();
    return job;
}

// The worker's part: inflating when the samples are still packed, then `recode`.
void runRecode(RecodeJob& job,
               const std::function<std::optional<PdfJpegImage>(const PdfRawImage&)>& recode) {
    if (job.packed) {
        const std::size_t expected =
            static_cast<std::size_t>(job.raw.width) * job.raw.height * job.raw.channels;
        Samples data(expected);
        Pl_Flate inflate("inflate", &data, Pl_Flate::a_inflate);
        inflate.write(job.packed->getBuffer(), job.packed->getSize());
        inflate.finish();
        job.packed.reset();
        // Data that decodes to anything but the declared size stays as it is.
        if (data.failed || data.bytes.size() != expected) return;
        job.raw.samples = std::move(data.bytes);
    }
    job.result = recode(job.raw);
}

// Runs jobs on worker threads in the order given. Destroying it lets the jobs already begun
// finish and starts no more.
class RecodeWorkers {
  public:
    RecodeWorkers(int count,
                  const std::function<std::optional<PdfJpegImage>(const PdfRawImage&)>& recode)
        : recode_(recode) {
        for (int i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
    }
    ~RecodeWorkers() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    RecodeWorkers(const RecodeWorkers&) = delete;
    RecodeWorkers& operator=(const RecodeWorkers&) = delete;

    void add(RecodeJob* job) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(job);
        }
        wake_.notify_one();
    }
    void waitFor(const RecodeJob& job) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return job.done; });
    }
    bool isDone(const RecodeJob& job) {
        std::lock_guard lock(mutex_);
        return job.done;
    }

  private:
    void work() {
        for (;;) {
            RecodeJob* job = nullptr;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                job = queue_.front();
                queue_.pop_front();
            }
            try {
                runRecode(*job, recode_);
            } catch (...) {
                job->error = std::current_exception();
            }
            {
                std::lock_guard lock(mutex_);
                job->done = true;
            }
            finished_.notify_all();
        }
    }

    const std::function<std::optional<PdfJpegImage>(const PdfRawImage&)>& recode_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<RecodeJob*> queue_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Stores a finished job's replacement in its image, on the document's thread.
bool applyRecode(QPDFObjectHandle image, RecodeJob& job) {
    if (job.error) {
        try {
            std::rethrow_exception(job.error);
        } catch (const ToolError&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // An image that cannot be decoded stays as it is.
            return false;
        }
    }
    std::optional<PdfJpegImage>& jpeg = job.result;
    if (!jpeg || jpeg->jpeg.empty() || jpeg->jpeg.size() >= job.stored) return false;
    try {
        std::string bytes(jpeg->jpeg.begin(), jpeg->jpeg.end());
        image.replaceStreamData(bytes, QPDFObjectHandle::newName("/DCTDecode"),
                                QPDFObjectHandle::newNull());
        QPDFObjectHandle dict = image.getDict();
        dict.replaceKey("/Width", QPDFObjectHandle::newInteger(jpeg->width));
        dict.replaceKey("/Height", QPDFObjectHandle::newInteger(jpeg->height));
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(
                                           jpeg->channels == 1 ? "/DeviceGray" : "/DeviceRGB"));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

int pdfRecodeImages(PdfDocument& doc, std::int64_t maxPixels,
                    const std::function<std::optional<PdfJpegImage>(const PdfRawImage&)>& recode,
                    const std::function<void()>& between) {
    // Each image once, with the largest page that shows it.
    std::map<QPDFObjGen, std::pair<QPDFObjectHandle, PdfSize>> images;
    for (QPDFPageObjectHelper page : doc.impl()->pages) {
        try {
            const PdfSize size = pdfqpdf::visibleSize(page);
            for (auto& [name, image] : page.getImages()) {
                auto& entry = images[image.getObjGen()];
                entry.first = image;
                entry.second.width = std::max(entry.second.width, size.width);
                entry.second.height = std::max(entry.second.height, size.height);
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    if (images.empty()) return 0;
    // qpdf objects are read and changed on this thread only; the workers decode and re-encode.
    // Replacements are stored in the images' order, so the result never depends on which worker
    // finished first. The images in flight hold at most `maxPixels` between them.
    const int count = static_cast<int>(
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), images.size()));
    std::vector<std::pair<QPDFObjectHandle, std::unique_ptr<RecodeJob>>> jobs;
    jobs.reserve(images.size());
    std::size_t applied = 0;
    std::int64_t inFlight = 0;
    int replaced = 0;
    RecodeWorkers workers(count, recode);
    // Stores every finished job at the front of the order.
    auto applyFinished = [&] {
        while (applied < jobs.size() && workers.isDone(*jobs[applied].second)) {
            RecodeJob& job = *jobs[applied].second;
            inFlight -= job.pixels;
            if (applyRecode(jobs[applied].first, job)) ++replaced;
            jobs[applied].second.reset();
            ++applied;
        }
    };
    for (auto& [id, entry] : images) {
        if (between) between();
        std::unique_ptr<RecodeJob> job;
        try {
            job = prepareRecode(entry.first, entry.second, maxPixels);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // An image qpdf cannot read stays as it is.
        }
        if (!job) continue;
        // Jobs finish out of order, yet their pixels count until stored: waiting for the
        // oldest frees room for certain.
        while (applied < jobs.size() && inFlight + job->pixels > maxPixels) {
            workers.waitFor(*jobs[applied].second);
            if (between) between();
            applyFinished();
        }
        inFlight += job->pixels;
        jobs.emplace_back(entry.first, std::move(job));
        workers.add(jobs.back().second.get());
        applyFinished();
    }
    while (applied < jobs.size()) {
        workers.waitFor(*jobs[applied].second);
        if (between) between();
        applyFinished();
    }
    return replaced;
}

void pdfSaveCompact(const PdfDocument& doc, const Path& to, const std::string& shownName) {
    try {
        QPDF& q = *doc.impl()->qpdf;
        QPDFWriter w(q);
        pdfqpdf::keepProtection(w, q);
        w.setObjectStreamMode(qpdf_o_generate);
        w.setCompressStreams(true);
        w.setRecompressFlate(true);
        // The same document always gives the same bytes; qpdf makes no such identifier for an
        // encrypted file, whose key depends on the one it has.
        if (!q.isEncrypted()) w.setDeterministicID(true);
        errno = 0;
        pdfqpdf::writeChecked(w, to);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw pdfqpdf::writeFailed(shownName, to);
    }
}

}  // namespace quorvant
