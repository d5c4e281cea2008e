#include "core/catalog/ToolRegistry.hpp"

#include <algorithm>

namespace quorvant {

namespace {

const std::vector<std::unique_ptr<Tool>>& owned() {
    static const std::vector<std::unique_ptr<Tool>> list = makeCatalogTools();
    return list;
}

}  // namespace

const std::vector<const Tool*>& ToolRegistry::tools() {
    static const std::vector<const Tool*> list = [] {
        std::vector<const Tool*> v;
        for (const auto& t : owned()) v.push_back(t.get());
        return v;
    }();
    return list;
}

const std::vector<Command>& ToolRegistry::commands() {
    static const std::vector<Command> list = [] {
        std::vector<Command> v;
        for (const Tool* t : tools()) {
            for (auto& m : t->modes()) v.push_back(Command{t, m});
        }
        return v;
    }();
    return list;
}

const Tool* ToolRegistry::tool(const std::string& id) {
    for (const Tool* t : tools()) {
        if (t->id() == id) return t;
    }
    return nullptr;
}

std::vector<const Tool*> ToolRegistry::tools(ToolCategory category) {
    std::vector<const Tool*> v;
    for (const Tool* t : tools()) {
        if (t->category() == category) v.push_back(t);
    }
    return v;
}

std::vector<const Tool*> ToolRegistry::tools(const std::vector<Path>& accepting) {
    if (accepting.empty()) return {};
    std::vector<const Tool*> specific, general;
    const FileType item = FileType::item();
    for (const Tool* t : tools()) {
        InputKind kind = t->inputKind();
        if (!kind.isFiles()) continue;
        if (accepting.size() != 1 && !kind.multiple) continue;
        if (!std::all_of(accepting.begin(), accepting.end(), [&](const Path& p) { return t->accepts(p); })) continue;
        bool takesAnyItem = std::find(kind.types.begin(), kind.types.end(), item) != kind.types.end();
        (takesAnyItem ? general : specific).push_back(t);
    }
    specific.insert(specific.end(), general.begin(), general.end());
    return specific;
}

}  // namespace quorvant
