#include "platform/pdf/PdfEdit.hpp"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <cmath>
#include <map>
#include <set>

#include "base/ToolError.hpp"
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
    if (value.isString()) {
        std::string text = value.getUTF8Value();
        QUtil::QPDFTime time(0, 0, 0, 0, 0, 0, 0);
        if (text.rfind("D:", 0) == 0 && QUtil::pdf_time_to_qpdf_time(text, &time))
            return QUtil::qpdf_time_to_iso8601(time);
        return text;
    }
    if (value.isName()) return value.getName().substr(1);
    return value.unparse();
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

}  // namespace

void pdfWriteEncrypted(const PdfDocument& doc, const Path& to, const std::string& shownName,
                       const std::string& user, const std::string& owner, PdfPermissions allowed) {
    try {
        QPDFWriter w(*doc.impl()->qpdf, to.c_str());
        w.setR6EncryptionParameters(user.c_str(), owner.c_str(), true, allowed.copy, allowed.edit,
                                    allowed.edit, allowed.edit, allowed.edit,
                                    allowed.print ? qpdf_r3p_full : qpdf_r3p_none, true);
        w.write();
    } catch (const std::exception&) {
        throw cannotWrite(shownName);
    }
}

PdfStructure pdfStructure(const PdfDocument& doc) {
    QPDF& q = *doc.impl()->qpdf;
    PdfStructure s;
    // Damaged objects show up only when read: each part that cannot be read counts as absent.
    try {
        s.version = q.getPDFVersion();
    } catch (const std::exception&) {
    }
    try {
        s.encrypted = q.isEncrypted();
        s.allowsCopy = q.allowExtractAll();
        s.allowsPrint = q.allowPrintLowRes();
    } catch (const std::exception&) {
    }
    try {
        QPDFOutlineDocumentHelper outlines(q);
        s.outlineTopLevel = static_cast<int>(outlines.getTopLevelOutlines().size());
    } catch (const std::exception&) {
    }
    try {
        QPDFObjectHandle info = information(q, false);
        if (info.isDictionary())
            for (const std::string& key : info.getKeys()) {
                try {
                    s.information.emplace_back(key.substr(1), shownValue(info.getKey(key)));
                } catch (const std::exception&) {
                }
            }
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
        } catch (const std::exception&) {
        }
        s.pages.push_back(std::move(page));
    }
    return s;
}

std::optional<std::string> pdfInformation(const PdfDocument& doc, const std::string& key) {
    try {
        QPDFObjectHandle info = information(*doc.impl()->qpdf, false);
        if (!info.isDictionary()) return std::nullopt;
        QPDFObjectHandle value = info.getKey("/" + key);
        if (!value.isString()) return std::nullopt;
        return value.getUTF8Value();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void pdfSetInformation(PdfDocument& doc, const std::string& key, const std::string& value) {
    information(*doc.impl()->qpdf, true)
        .replaceKey("/" + key, QPDFObjectHandle::newUnicodeString(value));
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

bool pdfHasXmp(const PdfDocument& doc) {
    try {
        QPDFObjectHandle root = doc.impl()->qpdf->getRoot();
        return root.isDictionary() && root.getKey("/Metadata").isStream();
    } catch (const std::exception&) {
        return false;
    }
}

void pdfImpose(const PdfDocument& source, const std::vector<PdfSheet>& sheets, const Path& to,
               const std::string& shownName, const std::function<void()>& between) {
    QPDF& in = *source.impl()->qpdf;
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
                } catch (const std::exception&) {
                    // A page that cannot be read leaves its place empty.
                }
            }
            target.replaceKey("/Contents", out->newStream(content));
            QPDFPageDocumentHelper(*out).addPage(placed, false);
        } catch (const std::exception&) {
            throw cannotWrite(shownName);
        }
    }
    pdfqpdf::write(*out, to, shownName, in.getPDFVersion());
}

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
        } catch (const std::exception&) {
        }
    }
    int replaced = 0;
    for (auto& [id, entry] : images) {
        if (between) between();
        QPDFObjectHandle image = entry.first;
        PdfRawImage raw;
        try {
            QPDFObjectHandle dict = image.getDict();
            QPDFObjectHandle bits = dict.getKey("/BitsPerComponent");
            QPDFObjectHandle space = dict.getKey("/ColorSpace");
            QPDFObjectHandle w = dict.getKey("/Width");
            QPDFObjectHandle h = dict.getKey("/Height");
            // Masks, decode arrays and colour-key masking depend on exact sample values, which
            // JPEG does not keep.
            if (!bits.isInteger() || bits.getIntValue() != 8 || !space.isName() || !w.isInteger() ||
                !h.isInteger() || dict.hasKey("/Decode") || dict.hasKey("/Mask") ||
                dict.getKey("/ImageMask").isBool())
                continue;
            if (space.getName() == "/DeviceRGB")
                raw.channels = 3;
            else if (space.getName() == "/DeviceGray")
                raw.channels = 1;
            else
                continue;
            const long long width = w.getIntValue();
            const long long height = h.getIntValue();
            if (width < 1 || height < 1 || width > 65535 || height > 65535 ||
                width * height > maxPixels)
                continue;
            raw.width = static_cast<int>(width);
            raw.height = static_cast<int>(height);
            const std::size_t expected = static_cast<std::size_t>(width) * height * raw.channels;
            Samples data(expected);
            if (!image.pipeStreamData(&data, 0, qpdf_dl_all, true) || data.failed ||
                data.bytes.size() != expected)
                continue;
            raw.samples = std::move(data.bytes);
            raw.page = entry.second;
            QPDFObjectHandle filter = dict.getKey("/Filter");
            raw.jpeg = (filter.isName() && filter.getName() == "/DCTDecode") ||
                       (filter.isArray() && filter.getArrayNItems() == 1 &&
                        filter.getArrayItem(0).isName() &&
                        filter.getArrayItem(0).getName() == "/DCTDecode");
            // The stored size as the file states it; reading the data only to measure it costs as
            // much as decoding.
            QPDFObjectHandle length = dict.getKey("/Length");
            const std::size_t stored = length.isInteger() && length.getIntValue() > 0
                                           ? static_cast<std::size_t>(length.getIntValue())
                                           : image.getRawStreamData()->getSize();
            std::optional<PdfJpegImage> jpeg = recode(raw);
            if (!jpeg || jpeg->jpeg.empty() || jpeg->jpeg.size() >= stored) continue;
            std::string bytes(jpeg->jpeg.begin(), jpeg->jpeg.end());
            image.replaceStreamData(bytes, QPDFObjectHandle::newName("/DCTDecode"),
                                    QPDFObjectHandle::newNull());
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(jpeg->width));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(jpeg->height));
            dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(
                                               jpeg->channels == 1 ? "/DeviceGray" : "/DeviceRGB"));
            ++replaced;
        } catch (const ToolError&) {
            throw;
        } catch (const std::exception&) {
            // An image qpdf cannot decode stays as it is.
        }
    }
    return replaced;
}

void pdfSaveCompact(const PdfDocument& doc, const Path& to, const std::string& shownName) {
    try {
        QPDFWriter w(*doc.impl()->qpdf, to.c_str());
        w.setPreserveEncryption(false);
        w.setObjectStreamMode(qpdf_o_generate);
        w.setCompressStreams(true);
        w.setRecompressFlate(true);
        w.write();
    } catch (const std::exception&) {
        throw cannotWrite(shownName);
    }
}

}  // namespace quorvant
