/*
 * Gathers the text a PDF holds outside its page drawing into plain lists of strings. PDF values go
 * through addText and XML through xmlValues; both drop empty texts, and neither removes
 * duplicates. The functions only read the qpdf document that PdfDocument holds. An exception
 * caught while reading one part ends that part alone, except std::bad_alloc, which is passed on,
 * so a short list can also mean a damaged part. The walks over field parents and bookmarks
 * remember the objects they met and stop at a limit, because references in a file may form loops.
 */
#include "platform/pdf/PdfHiddenText.hpp"

#include <qpdf/QPDFPageLabelDocumentHelper.hh>

#include <algorithm>
#include <new>
#include <set>

#include "base/XmlEntities.hpp"
#include "platform/pdf/PdfQpdf.hpp"

namespace quorvant {

namespace {

// How far a field's parents are followed, and how many bookmarks are read: more than any real
// document has, so a loop or a forged chain ends.
constexpr int kFieldDepth = 64;
constexpr int kMostBookmarks = 1000000;

// Anything that is neither a string nor an array, such as the null qpdf returns for a missing key,
// adds nothing, so callers pass getKey results on unchecked. The options [(a) [(1) (One)]] give a,
// 1 and One.
void addText(std::vector<std::string>& texts, QPDFObjectHandle value) {
    if (value.isString()) {
        std::string text = value.getUTF8Value();
        if (!text.empty()) texts.push_back(std::move(text));
    } else if (value.isArray()) {
        // A choice's values and options: texts, or pairs of an export value and a shown text.
        for (QPDFObjectHandle item : value.aitems()) {
            if (item.isArray())
                for (QPDFObjectHandle part : item.aitems()) addText(texts, part);
            else if (item.isString())
                addText(texts, item);
        }
    }
}

// What a piece of XML says: its character data and its attribute values, each a text of its
// own; namespace declarations and the markup's own attributes (about, lang) left out.
std::vector<std::string> xmlValues(const std::string& xml) {
    std::vector<std::string> values;
    // Trims the decoded text and drops a value of white space alone, like the indentation between
    // tags.
    const auto keep = [&](const std::string& raw) {
        std::string text = xmlEntities::decode(raw);
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        if (first == std::string::npos) return;
        values.push_back(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
    };
    std::size_t at = 0;
    // Each round takes the text up to the next '<' and then the tag that starts there: <a
    // b="1">T</a> gives 1, then T.
    while (at < xml.size()) {
        const std::size_t open = xml.find('<', at);
        keep(xml.substr(at, open == std::string::npos ? std::string::npos : open - at));
        if (open == std::string::npos) break;
        // The tag's attributes, name="value" or name='value'.
        std::size_t i = open + 1;
        std::string name;
        while (i < xml.size() && xml[i] != '>') {
            const char c = xml[i];
            if (c == '"' || c == '\'') {
                // Jumping to the matching quote keeps a '>' inside a value from ending the tag.
                // Without a closing quote the rest cannot be split up, so the values found so far
                // are returned.
                const std::size_t end = xml.find(c, i + 1);
                if (end == std::string::npos) return values;
                const bool markup = name.rfind("xmlns", 0) == 0 || name == "rdf:about" ||
                                    name == "xml:lang" || name == "rdf:parseType" ||
                                    name == "rdf:resource";
                // A tag that opens with '?' is a processing instruction such as the XML
                // declaration, whose version and encoding say nothing of the document.
                if (!markup && xml[open + 1] != '?') keep(xml.substr(i + 1, end - i - 1));
                name.clear();
                i = end + 1;
                continue;
            }
            // A separator starts a new name, so the element's own name is forgotten before its
            // first attribute is read.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/')
                name.clear();
            else if (c != '=')
                name += c;
            ++i;
        }
        // For a tag that is never closed, i is xml.size() here; `at` then lies past the end and
        // the loop stops before another substr.
        at = i + 1;
    }
    return values;
}

// The annotation's rectangle in the upright page's space.
std::optional<PdfRect> uprightRect(QPDFObjectHandle annot, QPDFPageObjectHelper page,
                                   int rotation) {
    QPDFObjectHandle rect = annot.getKey("/Rect");
    if (!rect.isRectangle()) return std::nullopt;
    const QPDFObjectHandle::Rectangle r = rect.getArrayAsRectangle();
    // Both axes are measured from the visible box's corner, since that box need not begin at 0, 0.
    const QPDFObjectHandle::Rectangle c = pdfqpdf::visibleBox(page);
    const double cx = c.llx, cy = c.lly, w = c.urx - c.llx, h = c.ury - c.lly;
    const double x0 = std::min(r.llx, r.urx) - cx, x1 = std::max(r.llx, r.urx) - cx;
    const double y0 = std::min(r.lly, r.ury) - cy, y1 = std::max(r.lly, r.ury) - cy;
    // The double remainder brings negative turns into 0 to 359, so -90 is handled as 270. At 90
    // the page's y becomes the new x: in a box 600 wide, x 100 to 200 and y 50 to 80 become a
    // rectangle at 50, 400 that is 30 wide and 100 high.
    switch (((rotation % 360) + 360) % 360) {
        case 90:
            return PdfRect{y0, w - x1, y1 - y0, x1 - x0};
        case 180:
            return PdfRect{w - x1, h - y1, x1 - x0, y1 - y0};
        case 270:
            return PdfRect{h - y1, x0, y1 - y0, x1 - x0};
        default:
            return PdfRect{x0, y0, x1 - x0, y1 - y0};
    }
}

// A widget's field entry `key`, inherited from its parents when it has none of its own.
QPDFObjectHandle fieldEntry(QPDFObjectHandle widget, const std::string& key) {
    std::set<QPDFObjGen> seen;
    QPDFObjectHandle node = widget;
    // The nearest entry wins. An indirect node met again ends the walk; a direct one has no object
    // number to know it by, so the depth limit covers it.
    for (int depth = 0; depth < kFieldDepth && node.isDictionary(); ++depth) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) break;
        if (node.hasKey(key)) return node.getKey(key);
        node = node.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

PdfAnnotationText annotationText(QPDFObjectHandle annot, QPDFPageObjectHelper page, int rotation) {
    PdfAnnotationText found;
    const bool widget = annot.getKey("/Subtype").isNameAndEquals("/Widget");
    addText(found.texts, annot.getKey("/Contents"));
    addText(found.texts, annot.getKey("/Subj"));
    QPDFObjectHandle rich = annot.getKey("/RC");
    // Rich text may be a string or a stream; a stream is unpacked into a string so that both take
    // the same way through xmlValues.
    if (rich.isStream()) {
        std::shared_ptr<Buffer> data = rich.getStreamData(qpdf_dl_generalized);
        rich = QPDFObjectHandle::newString(
            std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
    }
    if (rich.isString())
        for (std::string& value : xmlValues(rich.getUTF8Value())) found.texts.push_back(value);
    QPDFObjectHandle action = annot.getKey("/A");
    if (action.isDictionary()) addText(found.texts, action.getKey("/URI"));
    // A widget's /T names its field; a comment's names its author.
    if (!widget) addText(found.texts, annot.getKey("/T"));
    const bool showsValue = widget || annot.getKey("/Subtype").isNameAndEquals("/FreeText");
    // Several widgets can belong to one field, whose value then sits on their parent, so these
    // keys are looked up the chain and not on the widget alone.
    if (widget)
        for (const char* key : {"/V", "/DV", "/Opt"}) addText(found.texts, fieldEntry(annot, key));
    if (showsValue && !found.texts.empty()) found.shows = uprightRect(annot, page, rotation);
    return found;
}

void addOutlineTitles(QPDF& q, std::vector<std::string>& texts) {
    QPDFObjectHandle outlines = q.getRoot().getKey("/Outlines");
    if (!outlines.isDictionary()) return;
    // Depth first, each item once: /First leads down, /Next along.
    std::set<QPDFObjGen> seen;
    // /First is pushed last and so popped first: A with a child A1 and a sibling B gives A, A1, B.
    // Using a list instead of recursion keeps long sibling chains off the call stack.
    std::vector<QPDFObjectHandle> pending{outlines.getKey("/First")};
    int read = 0;
    while (!pending.empty() && read < kMostBookmarks) {
        QPDFObjectHandle item = pending.back();
        pending.pop_back();
        if (!item.isDictionary() || (item.isIndirect() && !seen.insert(item.getObjGen()).second))
            continue;
        ++read;
        addText(texts, item.getKey("/Title"));
        pending.push_back(item.getKey("/Next"));
        pending.push_back(item.getKey("/First"));
    }
}

}  // namespace

// An index outside the document gives an empty list. Entries of /Annots that are no dictionary or
// cannot be read are left out, so positions in the result need not match those in /Annots.
std::vector<PdfAnnotationText> pdfAnnotationTexts(const PdfDocument& doc, int index) {
    std::vector<PdfAnnotationText> out;
    const auto& pages = doc.impl()->pages;
    if (index < 0 || index >= static_cast<int>(pages.size())) return out;
    QPDFPageObjectHelper page = pages[static_cast<std::size_t>(index)];
    const int rotation = doc.rotation(index);
    QPDFObjectHandle annots = page.getObjectHandle().getKey("/Annots");
    if (!annots.isArray()) return out;
    for (QPDFObjectHandle annot : annots.aitems()) {
        // An annotation that cannot be read is read no further; the others still are.
        try {
            if (!annot.isDictionary()) continue;
            out.push_back(annotationText(annot, page, rotation));
        } catch (const std::bad_alloc&) {
            // Running out of memory must not pass for an annotation without text.
            throw;
        } catch (const std::exception&) {
        }
    }
    return out;
}

// Each source has a try block of its own, so one that fails keeps what was gathered before it and
// does not stop the next.
std::vector<std::string> pdfDocumentTexts(const PdfDocument& doc, bool complete) {
    QPDF& q = *doc.impl()->qpdf;
    std::vector<std::string> texts;
    try {
        QPDFObjectHandle info = q.getTrailer().getKey("/Info");
        if (info.isDictionary())
            for (const std::string& key : info.getKeys())
                if (complete || (key != "/CreationDate" && key != "/ModDate"))
                    addText(texts, info.getKey(key));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    try {
        addOutlineTitles(q, texts);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    if (!complete) return texts;
    try {
        QPDFObjectHandle metadata = q.getRoot().getKey("/Metadata");
        if (metadata.isStream()) {
            std::shared_ptr<Buffer> data = metadata.getStreamData(qpdf_dl_generalized);
            for (std::string& value : xmlValues(std::string(
                     reinterpret_cast<const char*>(data->getBuffer()), data->getSize())))
                texts.push_back(std::move(value));
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    return texts;
}

std::vector<std::string> pdfPageLabelTexts(const PdfDocument& doc) {
    std::vector<std::string> texts;
    try {
        QPDFPageLabelDocumentHelper labels(*doc.impl()->qpdf);
        // A document without pages is turned away here, since its last page index would be -1.
        if (!labels.hasPageLabels() || doc.pageCount() == 0) return texts;
        std::vector<QPDFObjectHandle> nums;
        // qpdf fills nums with pairs of a page index and a label dictionary; the loop skips the
        // numbers. Of 0, <</P (A-)>>, 4, <</S /D>> only A- is added, as the second dictionary has
        // no prefix.
        labels.getLabelsForPageRange(0, doc.pageCount() - 1, 0, nums);
        for (QPDFObjectHandle& entry : nums)
            if (entry.isDictionary()) addText(texts, entry.getKey("/P"));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // Labels qpdf cannot read are not carried into a copy either.
    }
    return texts;
}

}  // namespace quorvant
