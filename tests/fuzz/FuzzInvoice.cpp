// The invoice reader on arbitrary bytes: a document with totals, or one of its refusals, never a
// crash or a hang; the totals-only preview of any document it reads.
#include <cstdint>
#include <string>

#include "base/ToolError.hpp"
#include "tools/business/InvoiceText.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const quorvant::Params params{{"currency", "EUR"}, {"tax", "7.5"}, {"taxName", "VAT"}};
    try {
        const auto prepared = quorvant::invoice::prepare(text, params);
        quorvant::invoice::preview(prepared, params);
        for (const auto& [key, value] : prepared.doc.fields) quorvant::invoice::date(value, 0);
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
