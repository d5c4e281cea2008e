// The trees of a document poppler has open, measured over its own objects (PdfTrees.hpp).
#include <Object.h>
#include <PDFDoc.h>
#include <XRef.h>

#include "platform/pdf/PdfTrees.hpp"
#include "platform/pdf/PopplerShared.hpp"

namespace quorvant::popplershared {

namespace {

// Containers hold references as they are stored; a reference is fetched only when its object is
// looked at, and one to nothing reads as null.
class PopplerReader {
  public:
    using Node = Object;

    explicit PopplerReader(XRef* xref) : xref_(xref) {}

    Node catalog() { return xref_->getCatalog(); }
    long long id(const Node& n) { return n.isRef() ? n.getRef().num : -1; }
    Node resolved(const Node& n) { return n.isRef() ? n.fetch(xref_) : n.copy(); }
    bool isDict(const Node& n) { return n.isDict(); }
    bool isArray(const Node& n) { return n.isArray(); }
    Node key(const Node& dict, const char* key) { return dict.dictLookupNF(key).copy(); }
    std::size_t length(const Node& array) {
        return static_cast<std::size_t>(std::max(0, array.arrayGetLength()));
    }
    Node item(const Node& array, std::size_t i) {
        return array.arrayGetNF(static_cast<int>(i)).copy();
    }
    std::vector<Node> values(const Node& dict) {
        std::vector<Node> all;
        for (int i = 0; i < dict.dictGetLength(); ++i) all.push_back(dict.dictGetValNF(i).copy());
        return all;
    }

  private:
    XRef* xref_;
};

}  // namespace

std::optional<pdftrees::Fault> treeFault(PDFDoc& doc) {
    PopplerReader reader(doc.getXRef());
    return pdftrees::firstFault(reader);
}

}  // namespace quorvant::popplershared
