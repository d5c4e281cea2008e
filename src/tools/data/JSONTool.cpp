#include "tools/data/JSONTool.hpp"

#include "core/json/Json.hpp"
#include "core/tool/ResultWriter.hpp"
#include "core/util/Whitespace.hpp"
#include "tools/data/JSONExtras.hpp"
#include "tools/data/JsonElements.hpp"
#include "tools/data/JsonPieces.hpp"

namespace quorvant {

namespace {

ToolDeclaration makeDeclaration() {
    return {.id = JSONTool::kId,
            .title = "JSON",
            .symbol = "curlybraces",
            .category = ToolCategory::data,
            .summary = "Format, minify, sort keys and validate JSON.",
            .keywords = {"prettify", "beautify", "validate", "minify", "pretty print"},
            .modes = {{"format", "Format"}, {"minify", "Minify"}, {"sort", "Sort keys"}},
            .sample = R"({"name":"Ana","roles":["admin","editor"],"active":true,"age":31})"};
}

}  // namespace

JSONTool::JSONTool() : TextTool(makeDeclaration()) {}

std::string JSONTool::run(const std::string& text, const std::string& mode, const Params&) const {
    // Minify and format keep the members in input order, so the text is rewritten as it is
    // read, without holding its value. What that pass leaves (a fault, a repeated key, a
    // number without a JSON form, an oversized layout) takes the way below, which gives the
    // same text or the fault.
    if (mode == "minify" || mode == "format") {
        Json::WriteOptions options;
        options.pretty = mode == "format";
        options.tightColon = true;
        if (auto out = Json::rewrite(text, true, options, JSONExtras::kMaxLayoutBytes))
            return std::move(*out);
    }
    // Sorting a long document takes its members a piece at a time, only one short value built at
    // once; a number without a JSON form, a fault or a repeated key take the way below.
    if (mode == "sort") {
        if (const auto json = jsonpieces::compactText(text, false)) {
            const jsonelements::ContainerEnds ends(*json);
            std::uint64_t units = 0;
            jsonpieces::addIndentUnits(*json, 0, JSONExtras::kMaxLayoutBytes, units);
            if (units > JSONExtras::kMaxLayoutBytes)
                throw ToolError::invalidInput("The result would be larger than 512 MB.");
            Json::WriteOptions options;
            options.tightColon = true;
            textrun::ResultWriter out(textrun::resultSinkFor(*this));
            jsonpieces::writeSorted(*json, 0, options, out);
            return std::move(out).finish();
        }
    }
    Json::ParseError error;
    const auto value = Json::parseJson5(text, &error);
    if (!value) {
        const std::string message = "Invalid JSON. " + Json::describe(error, text);
        throw ToolError::invalidInput(std::string(whitespace::trim(message)));
    }
    Json::WriteOptions options;
    if (mode == "format") {
        options.pretty = true;
    } else if (mode == "minify") {
        options.pretty = false;
    } else if (mode == "sort") {
        options.pretty = true;
        options.sortedKeys = true;
    } else {
        throw ToolError::unknownMode(mode);
    }
    // The pretty modes write members as "key": value.
    options.tightColon = true;
    if (options.pretty) JSONExtras::checkIndentedSize(*value);
    auto out = value->write(options);
    if (!out) throw ToolError::invalidInput("JSON has no form for Infinity or NaN.");
    return std::move(*out);
}

}  // namespace quorvant
