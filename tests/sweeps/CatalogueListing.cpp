// The catalogue as JSON, for the sweeps that run the real program over every tool: each tool's
// input, modes and parameters, and, for the files named on the command line, which tools take
// each one (by the same rule the runner uses). Usage: catalogue_listing [FILE…]
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "core/catalog/ToolRegistry.hpp"
#include "core/json/Json.hpp"

using namespace quorvant;

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a kind is added. The return after it covers values outside the enumeration.
const char* inputName(InputKind::Kind kind) {
    switch (kind) {
        case InputKind::Kind::files:
            return "files";
        case InputKind::Kind::text:
            return "text";
        case InputKind::Kind::none:
            return "none";
    }
    return "none";
}

// The id and default are common to all parameters; the remaining keys depend on which alternative
// the kind holds. A number adds min and max, a choice adds the ids of its options.
Json parameterJson(const ToolParameter& p) {
    Json::Object o = {{"id", p.id}, {"default", p.defaultValue}};
    std::visit(
        [&o](const auto& k) {
            using K = std::decay_t<decltype(k)>;
            // The test has to be made at compile time: the lambda is built once per alternative,
            // and k.min exists only for some of them.
            if constexpr (std::is_same_v<K, ToolParameter::Number>) {
                o.emplace_back("kind", "number");
                o.emplace_back("min", k.min);
                o.emplace_back("max", k.max);
            } else if constexpr (std::is_same_v<K, ToolParameter::Choice>) {
                Json::Array options;
                for (const auto& option : k.options()) options.emplace_back(option.id);
                o.emplace_back("kind", "choice");
                o.emplace_back("options", std::move(options));
            } else if constexpr (std::is_same_v<K, ToolParameter::Toggle>) {
                o.emplace_back("kind", "toggle");
            } else {
                // Whatever isn't matched above is listed as text, so a new alternative needs its
                // own branch to appear under another name.
                o.emplace_back("kind", "text");
            }
        },
        p.kind);
    // The key is left out when the parameter names no modes, so readers must tell a missing key
    // from an empty array.
    if (p.modes) {
        Json::Array modes;
        for (const auto& m : *p.modes) modes.emplace_back(m);
        o.emplace_back("modes", std::move(modes));
    }
    return Json(std::move(o));
}

// Here the arrays are written even when empty, unlike the modes of a parameter. With no files
// given, "accepts" is simply [].
Json toolJson(const Tool& tool, const std::vector<Path>& files) {
    Json::Array modes, parameters, types, accepts;
    for (const auto& m : tool.modes())
        modes.emplace_back(Json::Object{{"id", m.id}, {"needsModel", m.needsModel}});
    for (const auto& p : tool.parameters()) parameters.push_back(parameterJson(p));
    for (const auto& t : tool.acceptedTypes()) types.emplace_back(t.identifier());
    for (const auto& f : files)
        if (tool.accepts(f)) accepts.emplace_back(f.string());
    const InputKind kind = tool.inputKind();
    return Json(Json::Object{{"id", tool.id()},
                             {"category", std::string(categoryId(tool.category()))},
                             {"input", inputName(kind.kind)},
                             {"multiple", kind.multiple},
                             {"actsOnComputer", tool.actsOnComputer()},
                             {"types", std::move(types)},
                             {"modes", std::move(modes)},
                             {"parameters", std::move(parameters)},
                             {"accepts", std::move(accepts)}});
}

}  // namespace

int main(int argc, char** argv) {
    // Skips the program's own name; without further arguments the list is empty.
    std::vector<Path> files(argv + 1, argv + argc);
    Json::Array tools;
    for (const Tool* tool : ToolRegistry::tools()) tools.push_back(toolJson(*tool, files));
    auto text = Json(Json::Object{{"tools", std::move(tools)}}).write();
    // When the JSON can't be written as text, the exit code is 1 and nothing has been printed, so
    // a caller doesn't get half a listing.
    if (!text) return 1;
    std::fputs(text->c_str(), stdout);
    std::fputc('\n', stdout);
    return 0;
}
