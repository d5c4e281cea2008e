// The trees of a document qpdf has open, measured over its objects (PdfTrees.hpp).
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "platform/pdf/PdfQpdf.hpp"
#include "platform/pdf/PdfTrees.hpp"

namespace quorvant::pdfqpdf {

namespace {

// qpdf resolves a reference when its object is first looked at; an object that isn't there reads
// as null. (Its handles are shared pointers: passed by value, as its own methods take them.)
class QpdfReader {
  public:
    using Node = QPDFObjectHandle;

    explicit QpdfReader(QPDF& q) : q_(q) {}

    Node catalog() { return q_.getRoot(); }
    long long id(Node n) { return n.isInitialized() && n.isIndirect() ? n.getObjectID() : -1; }
    Node resolved(Node n) { return n.isInitialized() ? n : QPDFObjectHandle::newNull(); }
    bool isDict(Node n) { return n.isInitialized() && n.isDictionary(); }
    bool isArray(Node n) { return n.isInitialized() && n.isArray(); }
    Node key(Node dict, const char* key) { return dict.getKey(std::string("/") + key); }
    std::size_t length(Node array) { return static_cast<std::size_t>(array.getArrayNItems()); }
    Node item(Node array, std::size_t i) { return array.getArrayItem(static_cast<int>(i)); }
    std::vector<Node> values(Node dict) {
        std::vector<Node> all;
        for (auto& [name, value] : dict.ditems()) all.push_back(value);
        return all;
    }

  private:
    QPDF& q_;
};

}  // namespace

std::optional<pdftrees::Fault> treeFault(QPDF& q) {
    QpdfReader reader(q);
    return pdftrees::firstFault(reader);
}

}  // namespace quorvant::pdfqpdf
