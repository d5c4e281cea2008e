#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "base/ToolError.hpp"
#include "platform/pdf/PdfQpdf.hpp"

namespace quorvant {

namespace pdfqpdf {

std::shared_ptr<QPDF> newQpdf() {
    auto q = std::make_shared<QPDF>();
    // The tools say what went wrong in their own words; qpdf's warnings would only be noise.
    q->setSuppressWarnings(true);
    return q;
}

PdfSize visibleSize(QPDFPageObjectHelper page) {
    QPDFObjectHandle box = page.getCropBox(false, false);
    PdfSize size;
    if (box.isRectangle()) {
        auto r = box.getArrayAsRectangle();
        size = {std::fabs(r.urx - r.llx), std::fabs(r.ury - r.lly)};
    }
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    const long long degrees = rotate.isInteger() ? rotate.getIntValue() : 0;
    if (degrees % 180 != 0) std::swap(size.width, size.height);
    return size;
}

namespace {

// Counts the bytes through it and stops the unpacking, by throwing, once they pass `limit`.
class Counter : public Pipeline {
  public:
    explicit Counter(std::uintmax_t limit) : Pipeline("count", nullptr), limit_(limit) {}
    void write(unsigned char const*, size_t length) override {
        bytes += length;
        if (bytes > limit_) throw std::length_error("past the bound");
    }
    void finish() override {}

    std::uintmax_t bytes = 0;

  private:
    std::uintmax_t limit_;
};

}  // namespace

void checkContentSize(QPDF& q) {
    std::error_code ec;
    std::uintmax_t fileBytes = std::filesystem::file_size(q.getFilename(), ec);
    if (ec) fileBytes = 0;
    const std::uintmax_t limit = std::max<std::uintmax_t>(std::uintmax_t(64) << 20, fileBytes * 32);
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(q).getAllPages()) {
        Counter counted(limit);
        try {
            QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
            std::vector<QPDFObjectHandle> streams;
            if (contents.isArray())
                streams = contents.getArrayAsVector();
            else
                streams.push_back(contents);
            for (QPDFObjectHandle& stream : streams) {
                if (!stream.isStream()) continue;
                stream.pipeStreamData(&counted, 0, qpdf_dl_specialized, true, false);
                if (counted.bytes > limit) break;
            }
        } catch (const std::exception&) {
            // A page that can't be read is left to the work itself, which says so.
        }
        if (counted.bytes > limit)
            throw ToolError::invalidInput(
                "A page\u2019s drawing instructions unpack to far more than the file holds; it may "
                "be a decompression bomb.");
    }
}

void writeChecked(QPDFWriter& w, const Path& to) {
    std::FILE* file = std::fopen(to.c_str(), "wbe");
    if (!file) throw std::system_error(errno, std::generic_category(), to.string());
    try {
        w.setOutputFile(to.c_str(), file, false);
        w.write();
    } catch (...) {
        std::fclose(file);
        throw;
    }
    // qpdf flushes at the end without looking at the outcome; the stream remembers a failure.
    int err = 0;
    if (std::fflush(file) != 0)
        err = errno;
    else if (std::ferror(file))
        err = EIO;
    if (err == 0 && ::fsync(::fileno(file)) != 0) err = errno;
    if (std::fclose(file) != 0 && err == 0) err = errno;
    if (err != 0) throw std::system_error(err, std::generic_category(), to.string());
}

void write(QPDF& q, const Path& to, const std::string& shownName,
           const std::string& minimumVersion) {
    try {
        QPDFWriter w(q);
        w.setPreserveEncryption(false);
        if (!minimumVersion.empty()) w.setMinimumPDFVersion(minimumVersion);
        writeChecked(w, to);
    } catch (const std::exception&) {
        throw ToolError::failed("Couldn\u2019t write " + shownName + ".");
    }
}

}  // namespace pdfqpdf

namespace {

std::string cannotOpen(const Path& file) {
    return "Can\u2019t open \u201c" + file.filename().string() + "\u201d as a PDF.";
}

}  // namespace

PdfDocument PdfDocument::open(const Path& file, const std::string& password) {
    auto impl = std::make_shared<Impl>();
    impl->qpdf = pdfqpdf::newQpdf();
    try {
        // A locked file is tried with the password only when one is given.
        impl->qpdf->processFile(file.c_str(), password.empty() ? nullptr : password.c_str());
        impl->pages = QPDFPageDocumentHelper(*impl->qpdf).getAllPages();
        // The pages walked are the pages there are: a /Count claiming others would go into every
        // copy saved, and poppler believes it.
        QPDFObjectHandle tree = impl->qpdf->getRoot().getKey("/Pages");
        QPDFObjectHandle count = tree.isDictionary() ? tree.getKey("/Count") : tree;
        const auto walked = static_cast<long long>(impl->pages.size());
        if (tree.isDictionary() && !(count.isInteger() && count.getIntValue() == walked))
            tree.replaceKey("/Count", QPDFObjectHandle::newInteger(walked));
    } catch (const QPDFExc& e) {
        if (e.getErrorCode() == qpdf_e_password)
            throw ToolError::invalidInput("\u201c" + file.filename().string() +
                                          "\u201d is password protected. Enter its password.");
        throw ToolError::invalidInput(cannotOpen(file));
    } catch (const std::exception&) {
        throw ToolError::invalidInput(cannotOpen(file));
    }
    return PdfDocument(std::move(impl));
}

int PdfDocument::pageCount() const {
    return static_cast<int>(impl_->pages.size());
}

PdfSize PdfDocument::pageSize(int index) const {
    try {
        return pdfqpdf::visibleSize(impl_->pages.at(index));
    } catch (const std::exception&) {
        return {};
    }
}

int PdfDocument::rotation(int index) const {
    try {
        QPDFObjectHandle r = impl_->pages.at(index).getAttribute("/Rotate", false);
        return r.isInteger() ? static_cast<int>(r.getIntValue()) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

void PdfDocument::setRotation(int index, int degrees) {
    try {
        impl_->pages.at(index).getObjectHandle().replaceKey("/Rotate",
                                                            QPDFObjectHandle::newInteger(degrees));
    } catch (const std::exception&) {
        // A page the document cannot give is left as it is.
    }
}

void PdfDocument::save(const Path& to, const std::string& shownName) {
    pdfqpdf::write(*impl_->qpdf, to, shownName, {});
}

struct PdfBuilder::Impl {
    std::shared_ptr<QPDF> out = pdfqpdf::newQpdf();
    // Sources whose pages were copied: qpdf reads their streams when the output is written.
    std::vector<std::shared_ptr<PdfDocument::Impl>> sources;
    std::vector<std::pair<std::string, int>> bookmarks;
    // Source pages already copied: qpdf hands out the same copy when asked again.
    std::set<std::pair<const void*, QPDFObjGen>> copied;
    std::string version = "1.3";
    int pages = 0;
    // The new document's form, made when the first page with form fields arrives.
    std::unique_ptr<QPDFAcroFormDocumentHelper> forms;
    bool needAppearances = false;

    void carryForm(PdfDocument::Impl& src, int index, QPDFObjectHandle copy) {
        // A page copied on its own keeps its widgets but loses the fields behind them, which live
        // in the catalogue's form: without them a viewer shows a dead form. Each copy gets fields
        // of its own, renamed when their names clash with fields already here, so every copy stays
        // fillable on its own.
        try {
            if (!src.forms) src.forms = std::make_unique<QPDFAcroFormDocumentHelper>(*src.qpdf);
            if (!src.forms->hasAcroForm()) return;
            if (!forms) forms = std::make_unique<QPDFAcroFormDocumentHelper>(*out);
            forms->fixCopiedAnnotations(copy, src.pages[index].getObjectHandle(), *src.forms);
            if (src.forms->getNeedAppearances() && !needAppearances) {
                forms->setNeedAppearances(true);
                needAppearances = true;
            }
        } catch (const std::exception&) {
            // A form qpdf cannot read leaves the page with its widgets as copied.
        }
    }

    void noteVersion(QPDF& q) {
        std::string v = q.getPDFVersion();
        if (v > version) version = v;
    }
};

PdfBuilder::PdfBuilder() : impl_(std::make_unique<Impl>()) {
    impl_->out->emptyPDF();
}

PdfBuilder::~PdfBuilder() = default;

int PdfBuilder::pageCount() const {
    return impl_->pages;
}

bool PdfBuilder::appendPage(const PdfDocument& source, int index) {
    const auto& src = source.impl();
    if (index < 0 || index >= static_cast<int>(src->pages.size())) return false;
    try {
        if (!src->inheritedPushed) {
            src->qpdf->pushInheritedAttributesToPage();
            src->inheritedPushed = true;
        }
        // qpdf copies a foreign page once; asking again gives the same copy, which may not stand
        // in the page tree twice, so later copies are shallow copies of it.
        QPDFObjectHandle copy = impl_->out->copyForeignObject(src->pages[index].getObjectHandle());
        if (!impl_->copied.insert({src.get(), copy.getObjGen()}).second)
            copy = impl_->out->makeIndirectObject(copy.shallowCopy());
        QPDFPageDocumentHelper(*impl_->out).addPage(QPDFPageObjectHelper(copy), false);
        impl_->carryForm(*src, index, copy);
    } catch (const std::exception&) {
        return false;
    }
    if (impl_->sources.empty() || impl_->sources.back() != src) impl_->sources.push_back(src);
    impl_->noteVersion(*src->qpdf);
    ++impl_->pages;
    return true;
}

void PdfBuilder::appendDocumentData(std::string bytes) {
    auto impl = std::make_shared<PdfDocument::Impl>();
    impl->qpdf = pdfqpdf::newQpdf();
    impl->data = std::move(bytes);
    try {
        impl->qpdf->processMemoryFile("picture", impl->data.data(), impl->data.size());
        impl->pages = QPDFPageDocumentHelper(*impl->qpdf).getAllPages();
    } catch (const std::exception&) {
        return;
    }
    PdfDocument doc(impl);
    for (int i = 0; i < doc.pageCount(); ++i) appendPage(doc, i);
}

void PdfBuilder::addBookmark(const std::string& title, int index) {
    impl_->bookmarks.emplace_back(title, index);
}

void PdfBuilder::save(const Path& to, const std::string& shownName) {
    QPDF& out = *impl_->out;
    if (!impl_->bookmarks.empty()) {
        try {
            std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(out).getAllPages();
            QPDFObjectHandle root =
                out.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
            std::vector<QPDFObjectHandle> items;
            for (const auto& [title, index] : impl_->bookmarks) {
                if (index < 0 || index >= static_cast<int>(pages.size())) continue;
                QPDFObjectHandle page = pages[index].getObjectHandle();
                double top = 0;
                QPDFObjectHandle media = pages[index].getMediaBox(false);
                if (media.isRectangle()) top = media.getArrayAsRectangle().ury;
                QPDFObjectHandle dest = QPDFObjectHandle::newArray(
                    {page, QPDFObjectHandle::newName("/XYZ"), QPDFObjectHandle::newReal(0.0, 0),
                     QPDFObjectHandle::newReal(top, 2), QPDFObjectHandle::newNull()});
                QPDFObjectHandle item = out.makeIndirectObject(QPDFObjectHandle::newDictionary());
                item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title));
                item.replaceKey("/Parent", root);
                item.replaceKey("/Dest", dest);
                items.push_back(item);
            }
            if (!items.empty()) {
                for (std::size_t i = 0; i < items.size(); ++i) {
                    if (i > 0) items[i].replaceKey("/Prev", items[i - 1]);
                    if (i + 1 < items.size()) items[i].replaceKey("/Next", items[i + 1]);
                }
                root.replaceKey("/First", items.front());
                root.replaceKey("/Last", items.back());
                root.replaceKey("/Count",
                                QPDFObjectHandle::newInteger(static_cast<long long>(items.size())));
                out.getRoot().replaceKey("/Outlines", root);
            }
        } catch (const std::exception&) {
            throw ToolError::failed("Couldn\u2019t write " + shownName + ".");
        }
    }
    pdfqpdf::write(out, to, shownName, impl_->version);
}

}  // namespace quorvant
