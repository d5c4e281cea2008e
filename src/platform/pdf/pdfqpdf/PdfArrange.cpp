// Putting a document's own pages in a new order, leaving some out or naming some twice, so that
// everything else the document holds stays with the pages kept.
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>

#include <set>

#include "platform/pdf/PdfQpdf.hpp"

namespace quorvant {

namespace {

// What goes where the outline and the names point.
struct Gone {
    std::set<QPDFObjGen> pages;
    // Named destinations whose page is gone: in the name tree (strings) and in /Dests (names).
    std::set<std::string> strings;
    std::set<std::string> names;
};

// A destination's page: the first item of its array, or of the array under /D.
QPDFObjectHandle destinationPage(QPDFObjectHandle dest) {
    if (dest.isDictionary()) dest = dest.getKey("/D");
    return dest.isArray() && dest.getArrayNItems() > 0 ? dest.getArrayItem(0)
                                                       : QPDFObjectHandle::newNull();
}

bool pointsAtGone(QPDFObjectHandle dest, const Gone& gone) {
    if (dest.isString()) return gone.strings.count(dest.getUTF8Value()) > 0;
    if (dest.isName()) return gone.names.count(dest.getName()) > 0;
    QPDFObjectHandle page = destinationPage(dest);
    return page.isIndirect() && gone.pages.count(page.getObjGen()) > 0;
}

// Named destinations of removed pages leave the name tree and /Dests; their names are noted so
// that bookmarks using them go too.
void dropNamedDestinations(QPDF& q, Gone& gone) {
    QPDFObjectHandle root = q.getRoot();
    QPDFObjectHandle names = root.getKey("/Names");
    QPDFObjectHandle tree = names.isDictionary() ? names.getKey("/Dests") : names;
    if (tree.isDictionary()) {
        QPDFNameTreeObjectHelper helper(tree, q);
        for (auto [name, dest] : helper)
            if (pointsAtGone(dest, gone)) gone.strings.insert(name);
        for (const std::string& name : gone.strings) helper.remove(name);
    }
    QPDFObjectHandle dests = root.getKey("/Dests");
    if (dests.isDictionary()) {
        for (const std::string& key : dests.getKeys())
            if (pointsAtGone(dests.getKey(key), gone)) gone.names.insert(key);
        for (const std::string& key : gone.names) dests.removeKey(key);
    }
}

// The item's target: its /Dest, else a go-to action's /D.
QPDFObjectHandle itemTarget(QPDFObjectHandle item) {
    QPDFObjectHandle dest = item.getKey("/Dest");
    if (!dest.isNull()) return dest;
    QPDFObjectHandle action = item.getKey("/A");
    if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
        return action.getKey("/D");
    return QPDFObjectHandle::newNull();
}

// Drops the children of `parent` that open a removed page and have no children left; one that
// still has children keeps them and opens nothing. Links the rest again and counts them as a
// viewer does: the entries shown when `parent` is open. Returns that count.
long long pruneOutline(QPDFObjectHandle parent, const Gone& gone, std::set<QPDFObjGen>& seen) {
    std::vector<QPDFObjectHandle> kept;
    long long shown = 0;
    for (QPDFObjectHandle item = parent.getKey("/First"); item.isDictionary();
         item = item.getKey("/Next")) {
        // A looping outline is read once round.
        if (!item.isIndirect() || !seen.insert(item.getObjGen()).second) break;
        const long long below = pruneOutline(item, gone, seen);
        const bool hasKids = item.getKey("/First").isDictionary();
        if (pointsAtGone(itemTarget(item), gone)) {
            if (!hasKids) continue;
            item.removeKey("/Dest");
            item.removeKey("/A");
        }
        kept.push_back(item);
        QPDFObjectHandle count = item.getKey("/Count");
        const bool open = !(count.isInteger() && count.getIntValue() < 0);
        shown += 1 + (open ? below : 0);
    }
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            kept[i].replaceKey("/Prev", kept[i - 1]);
        else
            kept[i].removeKey("/Prev");
        if (i + 1 < kept.size())
            kept[i].replaceKey("/Next", kept[i + 1]);
        else
            kept[i].removeKey("/Next");
    }
    if (kept.empty()) {
        parent.removeKey("/First");
        parent.removeKey("/Last");
        parent.removeKey("/Count");
        return 0;
    }
    parent.replaceKey("/First", kept.front());
    parent.replaceKey("/Last", kept.back());
    QPDFObjectHandle count = parent.getKey("/Count");
    const bool closed = count.isInteger() && count.getIntValue() < 0;
    parent.replaceKey("/Count", QPDFObjectHandle::newInteger(closed ? -shown : shown));
    return shown;
}

// The form's top-level fields of the widgets on `pages`.
std::set<QPDFObjGen> fieldsOn(QPDFAcroFormDocumentHelper& forms,
                              const std::vector<QPDFPageObjectHelper>& pages) {
    std::set<QPDFObjGen> fields;
    for (const QPDFPageObjectHelper& page : pages)
        for (QPDFFormFieldObjectHelper field : forms.getFormFieldsForPage(page)) {
            QPDFObjectHandle top = field.getObjectHandle();
            std::set<QPDFObjGen> up;
            while (top.getKey("/Parent").isDictionary() && up.insert(top.getObjGen()).second)
                top = top.getKey("/Parent");
            fields.insert(top.getObjGen());
        }
    return fields;
}

}  // namespace

bool pdfqpdf::arrangePages(QPDF& q, std::vector<QPDFPageObjectHelper>& pages, bool& inheritedPushed,
                           const std::vector<int>& order) {
    const std::vector<QPDFPageObjectHelper> before = pages;
    if (order.empty()) return false;
    for (int index : order)
        if (index < 0 || index >= static_cast<int>(before.size())) return false;
    try {
        QPDFPageDocumentHelper helper(q);
        if (!inheritedPushed) {
            helper.pushInheritedAttributesToPage();
            inheritedPushed = true;
        }
        // Each page keeps the label it had; neighbours that still count on share one entry.
        QPDFPageLabelDocumentHelper labels(q);
        std::vector<QPDFObjectHandle> nums;
        if (labels.hasPageLabels())
            for (std::size_t k = 0; k < order.size(); ++k)
                labels.getLabelsForPageRange(order[k], order[k], static_cast<long long>(k), nums);

        QPDFAcroFormDocumentHelper forms(q);
        std::vector<QPDFPageObjectHelper> after;
        std::set<int> placed;
        for (const QPDFPageObjectHelper& page : before) helper.removePage(page);
        for (int index : order) {
            QPDFPageObjectHelper page = before[static_cast<std::size_t>(index)];
            if (!placed.insert(index).second) {
                // A page named again is a page of its own: its annotations and form fields are
                // copies, renamed where the names clash, so each stays fillable on its own.
                QPDFPageObjectHelper copy = page.shallowCopyPage();
                if (copy.getObjectHandle().getKey("/Annots").isArray())
                    forms.fixCopiedAnnotations(copy.getObjectHandle(), page.getObjectHandle(),
                                               forms);
                page = copy;
            }
            helper.addPage(page, false);
            after.push_back(page);
        }

        Gone gone;
        for (std::size_t i = 0; i < before.size(); ++i)
            if (!placed.count(static_cast<int>(i)))
                gone.pages.insert(before[i].getObjectHandle().getObjGen());
        if (!gone.pages.empty()) {
            dropNamedDestinations(q, gone);
            QPDFObjectHandle outlines = q.getRoot().getKey("/Outlines");
            std::set<QPDFObjGen> seen;
            if (outlines.isDictionary()) pruneOutline(outlines, gone, seen);
            // Fields whose widgets were all on removed pages leave the form.
            if (forms.hasAcroForm()) {
                const std::set<QPDFObjGen> kept = fieldsOn(forms, after);
                std::set<QPDFObjGen> dropped;
                QPDFObjectHandle fields = q.getRoot().getKey("/AcroForm").getKey("/Fields");
                if (fields.isArray())
                    for (QPDFObjectHandle field : fields.aitems())
                        if (field.isIndirect() && !kept.count(field.getObjGen()))
                            dropped.insert(field.getObjGen());
                forms.removeFormFields(dropped);
            }
            // Whatever else names a removed page (a link, the structure tree, the opening view)
            // names nothing now, so the page is not written out beside the pages kept.
            for (const QPDFObjGen& page : gone.pages)
                q.replaceObject(page, QPDFObjectHandle::newNull());
        }
        if (labels.hasPageLabels()) {
            QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
            tree.replaceKey("/Nums", QPDFObjectHandle::newArray(nums));
            q.getRoot().replaceKey("/PageLabels", q.makeIndirectObject(tree));
        }
        pages = helper.getAllPages();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw ToolError::failed("Can\u2019t read pages.");
    }
    return true;
}

bool PdfDocument::arrangePages(const std::vector<int>& order) {
    return pdfqpdf::arrangePages(*impl_->qpdf, impl_->pages, impl_->inheritedPushed, order);
}

}  // namespace quorvant
