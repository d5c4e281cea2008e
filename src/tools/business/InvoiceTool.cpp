/*
 * Runs an invoice text as totals or as a finished document. Each run fills in missing parameters,
 * then has the text read and added up by invoice::prepare before the mode decides what comes next.
 * The totals-only mode is answered from those figures at once; the other modes hand the input on
 * to the business module. The two lists of modules and modes tell the caller about that same
 * split, so they must change together with perform.
 */
#include "tools/business/InvoiceTool.hpp"

#include "base/ModuleNames.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/module/ToolModules.hpp"
#include "platform/locale/NumberFormat.hpp"
#include "tools/business/InvoiceText.hpp"

namespace quorvant {

namespace {

std::string localCurrency() {
    // The platform may report no currency; USD then keeps the parameter's default from being
    // empty.
    std::string code = locale::currencyCode();
    return code.empty() ? "USD" : code;
}

std::vector<ParamTuning> invoiceTuning() {
    using namespace tune;
    // The keys are the parameter names given in the constructor, so renaming one there means
    // renaming it here.
    return {
        {{"discount"}, [](ParamTune& r) { r.presets(discounts()); }},
        {{"tax"}, [](ParamTune& r) { r.presets(taxRates()); }},
    };
}

}  // namespace

InvoiceTool::InvoiceTool()
    : Tool({.id = InvoiceTool::kId,
            .title = "Invoice generator",
            .symbol = "doc.plaintext",
            .category = ToolCategory::business,
            .summary = "Write items as plain lines, get a clean PDF invoice, quote, or receipt "
                       "with tax, discount and totals.",
            .keywords = {"invoice", "bill", "quote", "estimate", "quotation", "receipt",
                         "freelance", "pdf invoice", "gst invoice", "vat invoice"},
            .modes = {{"invoice", "Invoice"},
                      {"quote", "Quote"},
                      {"receipt", "Receipt"},
                      {"preview", "Totals only"}},
            .parameters =
                {
                    ToolParameter::text("currency", "Currency", localCurrency()),
                    ToolParameter::number("tax", "Tax %", 0, 0, 100, 0.5),
                    ToolParameter::text("taxName", "Tax label", "Tax"),
                    ToolParameter::number("discount", "Discount %", 0, 0, 100, 1),
                    ToolParameter::text("accent", "Accent color", "#171717"),
                },
            .inputKind = InputKind::text(),
            .runsLive = false,
            .sample = "Lumen Studio → Northfield Ltd\nDesign sprint, 3, 1200\nIcon set, 1, 800",
            .tuning = invoiceTuning()}) {}

std::vector<std::string> InvoiceTool::otherWorkModules() const {
    return {kBusinessModule};
}

std::vector<std::string> InvoiceTool::modesDoneHere() const {
    // Must name exactly the modes that perform answers before its call to the module.
    return {"preview"};
}

ToolResult InvoiceTool::perform(const ToolInput& input, const std::string& mode,
                                const Params& given, const ToolContext& context) const {
    // An unknown mode is refused before the text is read.
    if (!hasMode(mode)) throw ToolError::unknownMode(mode);
    Params storage;
    // params can refer to storage, so storage has to live until the call returns.
    const Params& params = withDefaults(given, storage);
    // Done for every mode, so a text without an item fails here, before the module is called.
    const auto prepared = invoice::prepare(input.text(), params);
    if (mode == "preview") return ToolResult::makeText(invoice::preview(prepared, params));
    return ToolModules::perform(kBusinessModule, *this, input, mode, params, context);
}

}  // namespace quorvant
