#include "platform/pdf/PdfPages.hpp"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

#include "platform/pdf/PdfQpdf.hpp"

namespace quorvant::pdf {

namespace {

using Change =
    std::function<bool(QPDF&, QPDFPageDocumentHelper&, std::vector<QPDFPageObjectHelper>&)>;

// Reads the bytes, applies the change and writes the result to memory. The writer keeps the
// input's encryption, so a locked document is not unlocked by an edit of its pages.
std::optional<std::string> edit(const std::string& bytes, const std::string& password,
                                const Change& change, const std::string& minimumVersion = {}) {
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile("document", bytes.data(), bytes.size(),
                            password.empty() ? nullptr : password.c_str());
        if (pdfqpdf::treeFault(q)) return std::nullopt;
        QPDFPageDocumentHelper helper(q);
        // Attributes a page inherits from the page tree become its own, so that moving a page
        // within the tree keeps its media box, resources and rotation.
        helper.pushInheritedAttributesToPage();
        std::vector<QPDFPageObjectHelper> pages = helper.getAllPages();
        if (!change(q, helper, pages)) return std::nullopt;
        QPDFWriter w(q);
        if (!minimumVersion.empty()) w.setMinimumPDFVersion(minimumVersion);
        w.setOutputMemory();
        w.write();
        auto buffer = w.getBufferSharedPointer();
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool inRange(const std::vector<QPDFPageObjectHelper>& pages, int index) {
    return index >= 0 && index < static_cast<int>(pages.size());
}

}  // namespace

std::optional<std::string> treesRefusal(const std::string& bytes, const std::string& password,
                                        const std::string& name) {
    std::optional<pdftrees::Fault> fault;
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile("document", bytes.data(), bytes.size(),
                            password.empty() ? nullptr : password.c_str());
        fault = pdfqpdf::treeFault(q);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!fault) return std::nullopt;
    return pdftrees::refusal(name, *fault).what();
}

std::optional<std::string> rotatePages(const std::string& bytes, const std::string& password,
                                       const std::vector<int>& pages, int degrees) {
    if (degrees % 90 != 0) return std::nullopt;
    return edit(bytes, password, [&](QPDF&, QPDFPageDocumentHelper&, auto& all) {
        for (int index : std::set<int>(pages.begin(), pages.end())) {
            if (!inRange(all, index)) return false;
            all[static_cast<std::size_t>(index)].rotatePage(degrees, true);
        }
        return true;
    });
}

// Puts the document's pages in the order `orderOf` gives for their number (none: the change
// can't be made): what the document holds besides its pages (its outline, named destinations,
// labels, links and form fields) stays with the pages kept.
std::optional<std::string> arranged(const std::string& bytes, const std::string& password,
                                    const std::function<std::vector<int>(int count)>& orderOf) {
    return edit(bytes, password, [&](QPDF& q, QPDFPageDocumentHelper&, auto& all) {
        const std::vector<int> order = orderOf(static_cast<int>(all.size()));
        // The attributes pages inherit were made their own when the document was read.
        bool inheritedPushed = true;
        return !order.empty() && pdfqpdf::arrangePages(q, all, inheritedPushed, order);
    });
}

std::optional<std::string> removePages(const std::string& bytes, const std::string& password,
                                       const std::vector<int>& pages) {
    const std::set<int> unique(pages.begin(), pages.end());
    return arranged(bytes, password, [&](int count) {
        std::vector<int> kept;
        if (unique.empty() || static_cast<int>(unique.size()) >= count) return kept;
        if (*unique.begin() < 0 || *unique.rbegin() >= count) return kept;
        for (int index = 0; index < count; ++index)
            if (!unique.count(index)) kept.push_back(index);
        return kept;
    });
}

std::optional<std::string> swapPages(const std::string& bytes, const std::string& password, int a,
                                     int b) {
    return arranged(bytes, password, [&](int count) {
        std::vector<int> order;
        if (a < 0 || b < 0 || a >= count || b >= count) return order;
        for (int index = 0; index < count; ++index) order.push_back(index);
        std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(b)]);
        return order;
    });
}

std::optional<std::string> insertBlankPage(const std::string& bytes, const std::string& password,
                                           int after) {
    return edit(bytes, password, [&](QPDF& q, QPDFPageDocumentHelper& helper, auto& all) {
        if (!inRange(all, after)) return false;
        QPDFPageObjectHelper ref = all[static_cast<std::size_t>(after)];
        QPDFObjectHandle box = ref.getMediaBox(false);
        if (!box.isRectangle()) box = QPDFObjectHandle::newFromRectangle({0, 0, 612, 792});
        QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/MediaBox", box.shallowCopy());
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, std::string()));
        helper.addPageAt(QPDFPageObjectHelper(q.makeIndirectObject(page)), false, ref);
        return true;
    });
}

std::optional<std::string> takePageDrawings(const std::string& bytes, const std::string& password,
                                            const std::string& drawing) {
    // qpdf reads the drawing's streams while the result is written, so it stays open until then.
    const std::shared_ptr<QPDF> drawn = pdfqpdf::newQpdf();
    std::vector<QPDFPageObjectHelper> drawnPages;
    try {
        drawn->processMemoryFile("drawing", drawing.data(), drawing.size());
        drawnPages = QPDFPageDocumentHelper(*drawn).getAllPages();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return edit(
        bytes, password,
        [&](QPDF& q, QPDFPageDocumentHelper&, auto& all) {
            if (all.size() != drawnPages.size()) return false;
            for (std::size_t i = 0; i < all.size(); ++i) {
                QPDFObjectHandle page = all[i].getObjectHandle();
                QPDFObjectHandle form =
                    q.copyForeignObject(drawnPages[i].getFormXObjectForPage(false));
                // The page's own resources and contents are no longer drawn: they go, and are
                // not written out unless something else still uses them.
                QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
                xobjects.replaceKey("/Drawing", form);
                QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
                resources.replaceKey("/XObject", xobjects);
                page.replaceKey("/Resources", resources);
                page.replaceKey("/Contents", q.newStream("q " + pdfqpdf::uprightToPage(all[i]) +
                                                         " cm /Drawing Do Q\n"));
                // A thumbnail of the old drawing, and the drawing's tags, no longer fit.
                page.removeKey("/Thumb");
                page.removeKey("/StructParents");
                QPDFObjectHandle annots = page.getKey("/Annots");
                std::vector<QPDFObjectHandle> links;
                if (annots.isArray())
                    for (QPDFObjectHandle annot : annots.aitems())
                        if (annot.isDictionary() &&
                            annot.getKey("/Subtype").isNameAndEquals("/Link")) {
                            annot.removeKey("/StructParent");
                            links.push_back(annot);
                        }
                if (links.empty())
                    page.removeKey("/Annots");
                else
                    page.replaceKey("/Annots", QPDFObjectHandle::newArray(links));
            }
            // The form's widgets are drawn into the pages; the tags named the content that was.
            QPDFObjectHandle root = q.getRoot();
            root.removeKey("/AcroForm");
            root.removeKey("/StructTreeRoot");
            root.removeKey("/MarkInfo");
            return true;
        },
        drawn->getPDFVersion());
}

}  // namespace quorvant::pdf
