#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFMatrix.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageLabelDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>

#include "base/ToolError.hpp"
#include "base/WriteFailure.hpp"
#include "platform/pdf/PdfQpdf.hpp"
#include "platform/pdf/PdfTrees.hpp"

namespace quorvant {

namespace pdfqpdf {

std::shared_ptr<QPDF> newQpdf() {
    auto q = std::make_shared<QPDF>();
    // The tools say what went wrong in their own words; qpdf's warnings would only be noise.
    q->setSuppressWarnings(true);
    return q;
}

QPDFObjectHandle::Rectangle visibleBox(QPDFPageObjectHelper page) {
    const auto corners = [](QPDFObjectHandle box) {
        const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
        return QPDFObjectHandle::Rectangle(std::min(r.llx, r.urx), std::min(r.lly, r.ury),
                                           std::max(r.llx, r.urx), std::max(r.lly, r.ury));
    };
    QPDFObjectHandle crop = page.getCropBox(false, false);
    QPDFObjectHandle media = page.getMediaBox(false);
    QPDFObjectHandle::Rectangle r(0, 0, 0, 0);
    if (crop.isRectangle()) r = corners(crop);
    // Shown is the part of the crop box that lies on the media box, as poppler (which draws the
    // pages here) takes it: a crop box wider or taller than the media box gives way to it on
    // that side first.
    if (crop.isRectangle() && media.isRectangle()) {
        const QPDFObjectHandle::Rectangle m = corners(media);
        if (r.urx - r.llx > m.urx - m.llx) r.llx = m.llx, r.urx = m.urx;
        if (r.ury - r.lly > m.ury - m.lly) r.lly = m.lly, r.ury = m.ury;
        r = QPDFObjectHandle::Rectangle(std::max(r.llx, m.llx), std::max(r.lly, m.lly),
                                        std::min(r.urx, m.urx), std::min(r.ury, m.ury));
        if (r.urx < r.llx) r.urx = r.llx;
        if (r.ury < r.lly) r.ury = r.lly;
    }
    return r;
}

PdfSize visibleSize(QPDFPageObjectHelper page) {
    const QPDFObjectHandle::Rectangle r = visibleBox(page);
    PdfSize size{r.urx - r.llx, r.ury - r.lly};
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    const long long degrees = rotate.isInteger() ? rotate.getIntValue() : 0;
    if (degrees % 180 != 0) std::swap(size.width, size.height);
    return size;
}

std::string uprightToPage(QPDFPageObjectHelper page) {
    const QPDFObjectHandle::Rectangle r = visibleBox(page);
    const double x0 = r.llx, y0 = r.lly, w = r.urx - r.llx, h = r.ury - r.lly;
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    const long long turn = ((rotate.isInteger() ? rotate.getIntValue() : 0) % 360 + 360) % 360;
    QPDFMatrix m(1, 0, 0, 1, x0, y0);
    if (turn == 90) m = QPDFMatrix(0, 1, -1, 0, x0 + w, y0);
    if (turn == 180) m = QPDFMatrix(-1, 0, 0, -1, x0 + w, y0 + h);
    if (turn == 270) m = QPDFMatrix(0, -1, 1, 0, x0, y0 + h);
    return m.unparse();
}

void keepProtection(QPDFWriter& w, QPDF& source) {
    if (source.isEncrypted())
        w.copyEncryptionParameters(source);
    else
        w.setPreserveEncryption(false);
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
        } catch (const std::bad_alloc&) {
            throw;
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
        err = writeFailure(to) != 0 ? writeFailure(to) : EIO;  // the stream kept no errno
    if (err == 0 && ::fsync(::fileno(file)) != 0) err = errno;
    if (std::fclose(file) != 0 && err == 0) err = errno;
    if (err != 0) throw std::system_error(err, std::generic_category(), to.string());
}

ToolError writeFailed(const std::string& shownName, const Path& to) {
    // qpdf says the system's reason for its own writes only in its words; errno still holds it.
    int seen = errno;
    try {
        throw;
    } catch (const std::system_error& e) {
        seen = e.code().value();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
    }
    return ToolError::failed(
        withReason("Couldn\u2019t write " + shownName + ".", writeFailure(to, seen)));
}

void write(QPDF& q, const Path& to, const std::string& shownName, const std::string& minimumVersion,
           QPDF* protectedLike) {
    try {
        QPDFWriter w(q);
        if (protectedLike)
            keepProtection(w, *protectedLike);
        else
            w.setPreserveEncryption(false);
        if (!minimumVersion.empty()) w.setMinimumPDFVersion(minimumVersion);
        errno = 0;
        writeChecked(w, to);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        throw writeFailed(shownName, to);
    }
}

}  // namespace pdfqpdf

namespace {

std::string cannotOpen(const Path& file) {
    return "Can\u2019t open \u201c" + file.filename().string() + "\u201d as a PDF.";
}

}  // namespace

PdfDocument PdfDocument::open(const Path& file, const std::string& password) {
    pdfCheckReadable(file);
    auto impl = std::make_shared<Impl>();
    impl->qpdf = pdfqpdf::newQpdf();
    try {
        // A locked file is tried with the password only when one is given.
        impl->qpdf->processFile(file.c_str(), password.empty() ? nullptr : password.c_str());
        if (const auto fault = pdfqpdf::treeFault(*impl->qpdf))
            throw pdftrees::refusal(file.filename().string(), *fault);
        impl->pages = QPDFPageDocumentHelper(*impl->qpdf).getAllPages();
        if (impl->pages.empty()) throw pdfNoPages(file);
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
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const ToolError&) {
        throw;
    } catch (const std::exception&) {
        throw ToolError::invalidInput(cannotOpen(file));
    }
    return PdfDocument(std::move(impl));
}

int PdfDocument::pageCount() const {
    return static_cast<int>(impl_->pages.size());
}

bool PdfDocument::isProtected() const {
    return impl_->qpdf->isEncrypted();
}

PdfSize PdfDocument::pageSize(int index) const {
    try {
        return pdfqpdf::visibleSize(impl_->pages.at(index));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

int PdfDocument::rotation(int index) const {
    try {
        QPDFObjectHandle r = impl_->pages.at(index).getAttribute("/Rotate", false);
        return r.isInteger() ? static_cast<int>(r.getIntValue()) : 0;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return 0;
    }
}

void PdfDocument::setRotation(int index, int degrees) {
    try {
        impl_->pages.at(index).getObjectHandle().replaceKey("/Rotate",
                                                            QPDFObjectHandle::newInteger(degrees));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // A page the document cannot give is left as it is.
    }
}

void PdfDocument::save(const Path& to, const std::string& shownName) {
    pdfqpdf::write(*impl_->qpdf, to, shownName, {});
}

void PdfDocument::saveKeepingProtection(const Path& to, const std::string& shownName) const {
    pdfqpdf::write(*impl_->qpdf, to, shownName, {}, impl_->qpdf.get());
}

namespace {

// A destination's page and view: an array, or a dictionary holding it under /D.
QPDFObjectHandle destinationArray(QPDFObjectHandle dest) {
    if (dest.isDictionary()) dest = dest.getKey("/D");
    return dest.isArray() && dest.getArrayNItems() > 0 ? dest : QPDFObjectHandle::newNull();
}

// A link's target: its /Dest, else a go-to action's /D.
QPDFObjectHandle linkTarget(QPDFObjectHandle annot) {
    QPDFObjectHandle dest = annot.getKey("/Dest");
    if (!dest.isNull()) return dest;
    QPDFObjectHandle action = annot.getKey("/A");
    if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
        return action.getKey("/D");
    return QPDFObjectHandle::newNull();
}

// Renames named destinations in a link's target (its /Dest, or a go-to action's /D): `strings`
// for names kept in the name tree, `names` for those of the catalogue's /Dests.
void renameLinkTarget(QPDFObjectHandle holder, const std::string& key,
                      const std::map<std::string, std::string>& strings,
                      const std::map<std::string, std::string>& names) {
    QPDFObjectHandle target = holder.getKey(key);
    if (target.isString()) {
        auto found = strings.find(target.getStringValue());
        if (found != strings.end())
            holder.replaceKey(key, QPDFObjectHandle::newString(found->second));
    } else if (target.isName()) {
        auto found = names.find(target.getName());
        if (found != names.end()) holder.replaceKey(key, QPDFObjectHandle::newName(found->second));
    }
}

// A free name for `wanted` among `taken`: itself, else with " 2", " 3" … after it.
std::string freeName(const std::string& wanted, const std::set<std::string>& taken) {
    std::string name = wanted;
    for (int n = 2; taken.count(name); ++n) name = wanted + " " + std::to_string(n);
    return name;
}

}  // namespace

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
    // The document whose protection the copy takes; none leaves it open.
    std::shared_ptr<PdfDocument::Impl> protectedLike;
    // The document whose page labels the copy's pages take, page for page; none leaves them to
    // keepDestinations.
    std::shared_ptr<PdfDocument::Impl> labelledLike;
    // Each page of the copy: its source and the source page's index.
    struct Placed {
        std::shared_ptr<PdfDocument::Impl> source;
        int index = 0;
        QPDFObjectHandle page;
    };
    std::vector<Placed> placed;
    bool keepDestinations = false;
    bool keepOutlines = false;

    // A named destination of `source`: a string names one of its name tree, a name one of its
    // catalogue's /Dests. Null when there is none.
    static QPDFObjectHandle namedDestination(PdfDocument::Impl& source, QPDFObjectHandle name) {
        QPDFObjectHandle root = source.qpdf->getRoot();
        if (name.isName()) {
            QPDFObjectHandle dests = root.getKey("/Dests");
            return dests.isDictionary() ? dests.getKey(name.getName())
                                        : QPDFObjectHandle::newNull();
        }
        QPDFObjectHandle names = root.getKey("/Names");
        QPDFObjectHandle tree =
            names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle::newNull();
        QPDFObjectHandle found = QPDFObjectHandle::newNull();
        if (tree.isDictionary())
            QPDFNameTreeObjectHelper(tree, *source.qpdf).findObject(name.getUTF8Value(), found);
        return found;
    }

    // The entries of one outline level from `first` on, copied into the copy with the entries
    // below them; each one's page is the copy of its page in `copies`. `seen` keeps an entry
    // that names one already walked from being walked again, `depth` the levels above.
    std::vector<QPDFObjectHandle> copyOutline(PdfDocument::Impl& source, QPDFObjectHandle first,
                                              const std::map<QPDFObjGen, QPDFObjectHandle>& copies,
                                              std::set<QPDFObjGen>& seen, int depth) {
        std::vector<QPDFObjectHandle> kept;
        if (depth > pdftrees::kDeepest) return kept;
        for (QPDFObjectHandle item = first; item.isDictionary(); item = item.getKey("/Next")) {
            if (item.isIndirect() && !seen.insert(item.getObjGen()).second) break;
            if (seen.size() > pdftrees::kLargest) break;
            std::vector<QPDFObjectHandle> kids =
                copyOutline(source, item.getKey("/First"), copies, seen, depth + 1);
            QPDFObjectHandle copy = out->makeIndirectObject(QPDFObjectHandle::newDictionary());
            QPDFObjectHandle title = item.getKey("/Title");
            copy.replaceKey("/Title", title.isString()
                                          ? QPDFObjectHandle::newString(title.getStringValue())
                                          : QPDFObjectHandle::newString(""));
            QPDFObjectHandle action = item.getKey("/A");
            const bool goTo = action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo");
            QPDFObjectHandle target = linkTarget(item);
            if (target.isName() || target.isString()) target = namedDestination(source, target);
            QPDFObjectHandle array = destinationArray(target);
            bool opens = false;
            if (!array.isNull()) {
                QPDFObjectHandle page = array.getArrayItem(0);
                auto found = copies.find(page.getObjGen());
                if (page.isIndirect() && found != copies.end()) {
                    std::vector<QPDFObjectHandle> items{found->second};
                    for (int i = 1; i < array.getArrayNItems(); ++i)
                        items.push_back(
                            QPDFObjectHandle::parse(array.getArrayItem(i).unparseResolved()));
                    copy.replaceKey("/Dest", QPDFObjectHandle::newArray(items));
                    opens = true;
                }
            } else if (action.isDictionary() && !goTo) {
                // A web address or another document: it opens the same from the copy.
                copy.replaceKey("/A", action.isIndirect()
                                          ? out->copyForeignObject(action)
                                          : QPDFObjectHandle::parse(action.unparseResolved()));
                opens = true;
            }
            const bool pointedAtPage = !array.isNull() || goTo || item.hasKey("/Dest");
            if (pointedAtPage && !opens && kids.empty()) continue;
            linkOutline(
                copy, kids,
                item.getKey("/Count").isInteger() && item.getKey("/Count").getIntValue() < 0);
            kept.push_back(copy);
        }
        return kept;
    }

    // Puts `kids` under `parent`, chained in order, and counts them as a reader wants: the open
    // entries below, negative when `closed`.
    static void linkOutline(QPDFObjectHandle parent, const std::vector<QPDFObjectHandle>& kids,
                            bool closed) {
        if (kids.empty()) return;
        long long visible = 0;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            QPDFObjectHandle kid = kids[i];
            kid.replaceKey("/Parent", parent);
            if (i > 0) kid.replaceKey("/Prev", kids[i - 1]);
            if (i + 1 < kids.size()) kid.replaceKey("/Next", kids[i + 1]);
            QPDFObjectHandle count = kid.getKey("/Count");
            visible += 1 + (count.isInteger() && count.getIntValue() > 0 ? count.getIntValue() : 0);
        }
        parent.replaceKey("/First", kids.front());
        parent.replaceKey("/Last", kids.back());
        parent.replaceKey("/Count", QPDFObjectHandle::newInteger(
                                        closed ? -static_cast<long long>(kids.size()) : visible));
    }

    // Every source's outline, in the order the sources were first used, for the copy's pages.
    std::vector<QPDFObjectHandle> carryOutlines() {
        std::vector<QPDFObjectHandle> kept;
        for (const auto& source : distinctSources()) {
            std::map<QPDFObjGen, QPDFObjectHandle> copies;
            for (const Placed& p : placed)
                if (p.source == source)
                    copies.emplace(source->pages[p.index].getObjectHandle().getObjGen(), p.page);
            try {
                QPDFObjectHandle outlines = source->qpdf->getRoot().getKey("/Outlines");
                if (!outlines.isDictionary()) continue;
                std::set<QPDFObjGen> seen;
                for (QPDFObjectHandle item :
                     copyOutline(*source, outlines.getKey("/First"), copies, seen, 1))
                    kept.push_back(item);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // An outline qpdf cannot read gives what was read of it.
            }
        }
        return kept;
    }

    // Each source once, in the order of first use.
    std::vector<std::shared_ptr<PdfDocument::Impl>> distinctSources() const {
        std::vector<std::shared_ptr<PdfDocument::Impl>> distinct;
        for (const auto& source : sources)
            if (std::find(distinct.begin(), distinct.end(), source) == distinct.end())
                distinct.push_back(source);
        return distinct;
    }

    // The sources' page labels, each page labelled as it was; pages from a source without
    // labels keep their number in the copy. Nothing when no source has labels.
    void carryPageLabels() {
        bool any = false;
        for (const auto& source : distinctSources())
            if (QPDFPageLabelDocumentHelper(*source->qpdf).hasPageLabels()) any = true;
        if (!any) return;
        std::vector<QPDFObjectHandle> nums;
        for (std::size_t k = 0; k < placed.size(); ++k) {
            const Placed& p = placed[k];
            const auto at = static_cast<long long>(k);
            QPDFPageLabelDocumentHelper labels(*p.source->qpdf);
            if (labels.hasPageLabels()) {
                labels.getLabelsForPageRange(p.index, p.index, at, nums);
                continue;
            }
            // Decimal numbers counting on from the previous entry need no entry of their own.
            if (nums.size() >= 2 && nums[nums.size() - 2].isInteger()) {
                QPDFObjectHandle last = nums.back();
                QPDFObjectHandle first = last.getKey("/St");
                const long long number = first.isInteger() ? first.getIntValue() : 1;
                const long long from = nums[nums.size() - 2].getIntValue();
                if (last.getKey("/S").isNameAndEquals("/D") && !last.hasKey("/P") &&
                    number - from == 1)
                    continue;
            }
            nums.push_back(QPDFObjectHandle::newInteger(at));
            nums.push_back(
                QPDFObjectHandle::parse("<< /S /D /St " + std::to_string(at + 1) + " >>"));
        }
        setPageLabels(nums);
    }

    // The labels of `labelledLike`'s pages on the copy's pages with the same numbers.
    void takePageLabels() {
        QPDFPageLabelDocumentHelper labels(*labelledLike->qpdf);
        const long long last = std::min<long long>(pages, labelledLike->pages.size()) - 1;
        if (!labels.hasPageLabels() || last < 0) return;
        std::vector<QPDFObjectHandle> nums;
        labels.getLabelsForPageRange(0, last, 0, nums);
        setPageLabels(nums);
    }

    // `nums` (page index, label dictionary, …) as the copy's page labels.
    void setPageLabels(const std::vector<QPDFObjectHandle>& nums) {
        QPDFObjectHandle tree = QPDFObjectHandle::newDictionary();
        tree.replaceKey("/Nums", QPDFObjectHandle::newArray(nums));
        out->getRoot().replaceKey("/PageLabels", out->makeIndirectObject(tree));
    }

    // Links that name their page itself lose it in the copy: qpdf copies no reference to another
    // page. Each points again at the copy of its page (the first, for a page copied twice) when
    // that page was copied.
    void relink(const std::shared_ptr<PdfDocument::Impl>& source,
                const std::map<QPDFObjGen, QPDFObjectHandle>& copies) {
        for (const Placed& p : placed) {
            if (p.source != source) continue;
            try {
                QPDFObjectHandle from = source->pages[p.index].getObjectHandle().getKey("/Annots");
                QPDFObjectHandle page = p.page;
                QPDFObjectHandle to = page.getKey("/Annots");
                // The copy's annotations stand in the source's order.
                if (!from.isArray() || !to.isArray() ||
                    from.getArrayNItems() != to.getArrayNItems())
                    continue;
                for (int i = 0; i < from.getArrayNItems(); ++i) {
                    QPDFObjectHandle link = from.getArrayItem(i);
                    QPDFObjectHandle copy = to.getArrayItem(i);
                    if (!link.isDictionary() || !copy.isDictionary() ||
                        !link.getKey("/Subtype").isNameAndEquals("/Link"))
                        continue;
                    QPDFObjectHandle target = destinationArray(linkTarget(link));
                    QPDFObjectHandle copied = destinationArray(linkTarget(copy));
                    if (target.isNull() || copied.isNull()) continue;
                    QPDFObjectHandle targetPage = target.getArrayItem(0);
                    auto found = copies.find(targetPage.getObjGen());
                    if (targetPage.isIndirect() && found != copies.end())
                        copied.setArrayItem(0, found->second);
                }
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // A page whose annotations cannot be read keeps them as copied.
            }
        }
    }

    // The sources' named destinations whose pages were copied, pointing at the copies (the
    // first copy of a page copied twice). A name already taken by an earlier source is renamed,
    // and so are the links of that source's pages that use it. Destinations of pages left out
    // are dropped.
    void carryDestinations() {
        QPDF& q = *out;
        std::set<std::string> takenStrings;
        std::set<std::string> takenNames;
        std::vector<std::pair<std::string, QPDFObjectHandle>> tree;
        QPDFObjectHandle dests = QPDFObjectHandle::newDictionary();
        for (const auto& source : distinctSources()) {
            std::map<QPDFObjGen, QPDFObjectHandle> copies;
            for (const Placed& p : placed)
                if (p.source == source)
                    copies.emplace(source->pages[p.index].getObjectHandle().getObjGen(), p.page);
            // The destination pointing at the copy; null when its page was not copied.
            auto copied = [&](QPDFObjectHandle dest) {
                QPDFObjectHandle array = destinationArray(dest);
                if (array.isNull()) return array;
                QPDFObjectHandle page = array.getArrayItem(0);
                auto found = copies.find(page.getObjGen());
                if (!page.isIndirect() || found == copies.end()) return QPDFObjectHandle::newNull();
                std::vector<QPDFObjectHandle> items{found->second};
                for (int i = 1; i < array.getArrayNItems(); ++i)
                    items.push_back(
                        QPDFObjectHandle::parse(array.getArrayItem(i).unparseResolved()));
                return QPDFObjectHandle::newArray(items);
            };
            std::map<std::string, std::string> renamedStrings;
            std::map<std::string, std::string> renamedNames;
            QPDFObjectHandle root = source->qpdf->getRoot();
            try {
                QPDFObjectHandle names = root.getKey("/Names");
                QPDFObjectHandle named =
                    names.isDictionary() ? names.getKey("/Dests") : QPDFObjectHandle::newNull();
                if (named.isDictionary())
                    for (auto [name, dest] : QPDFNameTreeObjectHelper(named, *source->qpdf)) {
                        QPDFObjectHandle copy = copied(dest);
                        if (copy.isNull()) continue;
                        const std::string free = freeName(name, takenStrings);
                        if (free != name) renamedStrings.emplace(name, free);
                        takenStrings.insert(free);
                        tree.emplace_back(free, q.makeIndirectObject(copy));
                    }
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // A name tree qpdf cannot read gives what was read of it.
            }
            try {
                QPDFObjectHandle old = root.getKey("/Dests");
                if (old.isDictionary())
                    for (const std::string& key : old.getKeys()) {
                        QPDFObjectHandle copy = copied(old.getKey(key));
                        if (copy.isNull()) continue;
                        const std::string free = freeName(key, takenNames);
                        if (free != key) renamedNames.emplace(key, free);
                        takenNames.insert(free);
                        dests.replaceKey(free, q.makeIndirectObject(copy));
                    }
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
            }
            relink(source, copies);
            if (renamedStrings.empty() && renamedNames.empty()) continue;
            std::set<QPDFObjGen> seen;
            for (const Placed& p : placed) {
                if (p.source != source) continue;
                try {
                    QPDFObjectHandle page = p.page;
                    QPDFObjectHandle annots = page.getKey("/Annots");
                    if (!annots.isArray()) continue;
                    for (QPDFObjectHandle annot : annots.aitems()) {
                        if (!annot.isDictionary() ||
                            (annot.isIndirect() && !seen.insert(annot.getObjGen()).second))
                            continue;
                        renameLinkTarget(annot, "/Dest", renamedStrings, renamedNames);
                        QPDFObjectHandle action = annot.getKey("/A");
                        if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
                            renameLinkTarget(action, "/D", renamedStrings, renamedNames);
                    }
                } catch (const std::bad_alloc&) {
                    throw;
                } catch (const std::exception&) {
                }
            }
        }
        QPDFObjectHandle root = q.getRoot();
        if (!tree.empty()) {
            QPDFNameTreeObjectHelper names = QPDFNameTreeObjectHelper::newEmpty(q);
            for (const auto& [name, dest] : tree) names.insert(name, dest);
            QPDFObjectHandle holder = QPDFObjectHandle::newDictionary();
            holder.replaceKey("/Dests", names.getObjectHandle());
            root.replaceKey("/Names", holder);
        }
        if (!dests.getKeys().empty()) root.replaceKey("/Dests", q.makeIndirectObject(dests));
    }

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
        } catch (const std::bad_alloc&) {
            throw;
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
        impl_->placed.push_back({src, index, copy});
    } catch (const std::bad_alloc&) {
        throw;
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
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return;
    }
    PdfDocument doc(impl);
    for (int i = 0; i < doc.pageCount(); ++i) appendPage(doc, i);
}

void PdfBuilder::keepProtectionOf(const PdfDocument& source) {
    if (!impl_->protectedLike && source.isProtected()) impl_->protectedLike = source.impl();
}

void PdfBuilder::keepPageLabelsOf(const PdfDocument& source) {
    impl_->labelledLike = source.impl();
}

void PdfBuilder::keepDestinations() {
    impl_->keepDestinations = true;
}

void PdfBuilder::keepOutlines() {
    impl_->keepOutlines = true;
}

void PdfBuilder::addBookmark(const std::string& title, int index) {
    impl_->bookmarks.emplace_back(title, index);
}

void PdfBuilder::save(const Path& to, const std::string& shownName) {
    QPDF& out = *impl_->out;
    // Destinations and labels a source holds damaged are left behind rather than failing the
    // copy of its pages.
    if (impl_->keepDestinations) {
        try {
            impl_->carryDestinations();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
        }
    }
    if (impl_->keepDestinations || impl_->labelledLike) {
        try {
            if (impl_->labelledLike)
                impl_->takePageLabels();
            else
                impl_->carryPageLabels();
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            out.getRoot().removeKey("/PageLabels");
        }
    }
    if (impl_->keepOutlines || !impl_->bookmarks.empty()) {
        try {
            std::vector<QPDFObjectHandle> items;
            if (impl_->keepOutlines) items = impl_->carryOutlines();
            std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(out).getAllPages();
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
                item.replaceKey("/Dest", dest);
                items.push_back(item);
            }
            if (!items.empty()) {
                QPDFObjectHandle root =
                    out.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
                Impl::linkOutline(root, items, false);
                out.getRoot().replaceKey("/Outlines", root);
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            throw ToolError::failed("Couldn\u2019t write " + shownName + ".");
        }
    }
    pdfqpdf::write(out, to, shownName, impl_->version,
                   impl_->protectedLike ? impl_->protectedLike->qpdf.get() : nullptr);
}

}  // namespace quorvant
