/*
 * Builds tools lazily and answers lookups over them. A lookup by id builds that one tool and parks
 * it in a table by position; the first call that needs the whole list moves the parked tools into
 * it and builds the rest. From there data flows one way: owned tools, plain pointers, one command
 * per mode, then folded text for search. The lists are function-local statics, filled once even
 * when several threads ask, and the mutex guards the table that both ways of building share.
 */
#include "core/catalog/ToolRegistry.hpp"

#include <algorithm>
#include <mutex>

#include "core/catalog/CatalogueOrder.hpp"
#include "core/search/FuzzyMatcher.hpp"
#include "core/util/Whitespace.hpp"

namespace quorvant {

namespace {

// Tools built one at a time by position in the catalogue order, before the whole list is made;
// the whole list then takes them over, so each tool has one instance.
struct Singles {
    std::mutex mutex;
    std::vector<std::unique_ptr<Tool>> byPosition;
    // Set when owned() starts emptying the slots. From then on an empty slot can mean "moved out",
    // so tool() must not build into it, or a second instance of the same tool would appear.
    bool taken = false;
};

Singles& singles() {
    static auto* s = new Singles;
    return *s;
}

const std::vector<std::unique_ptr<Tool>>& owned() {
    // Kept until the process ends: taking every declaration apart at exit would only cost each
    // short command-line run its time.
    static const auto* list = [] {
        auto& s = singles();
        std::lock_guard lock(s.mutex);
        s.taken = true;
        const auto& order = catalogueOrder();
        s.byPosition.resize(order.size());
        // Position 0 is the probe: if it can't be built alone, the complete list is requested
        // instead. If it can, the tool stays in its slot and the loop below picks it up without
        // building it again.
        if (!s.byPosition[0] && !(s.byPosition[0] = makeCatalogTool(0)))
            return new std::vector<std::unique_ptr<Tool>>(makeCatalogTools());
        auto* v = new std::vector<std::unique_ptr<Tool>>;
        for (std::size_t i = 0; i < order.size(); ++i) {
            auto& slot = s.byPosition[i];
            if (!slot) slot = makeCatalogTool(i);
            // Moving the unique_ptr leaves the Tool at its address, so pointers already returned
            // by tool() stay valid. Positions that yield null are left out, so an index in this
            // list can differ from one in catalogueOrder().
            if (slot) v->push_back(std::move(slot));
        }
        return v;
    }();
    return *list;
}

// Each command's title and search text, folded once for matching.
struct SearchEntry {
    FoldedText title, compactTitle, text, compactText;
};

// Entry i belongs to command i of commands(); search() uses one index for both.
const std::vector<SearchEntry>& searchEntries() {
    static const std::vector<SearchEntry> entries = [] {
        std::vector<SearchEntry> v;
        for (const auto& command : ToolRegistry::commands()) {
            SearchEntry e;
            e.title = FoldedText::fold(command.title());
            e.compactTitle = e.title.compact();
            e.text = FoldedText::fold(command.searchText());
            e.compactText = e.text.compact();
            v.push_back(std::move(e));
        }
        return v;
    }();
    return entries;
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
    {
        auto& s = singles();
        // The enclosing block releases this lock before the loop below: tools() can reach owned(),
        // which locks the same non-recursive mutex, so holding it here would deadlock.
        std::lock_guard lock(s.mutex);
        const auto& order = catalogueOrder();
        const auto at = std::find(order.begin(), order.end(), id);
        if (!s.taken && at != order.end()) {
            s.byPosition.resize(order.size());
            auto& slot = s.byPosition[static_cast<std::size_t>(at - order.begin())];
            if (!slot) slot = makeCatalogTool(static_cast<std::size_t>(at - order.begin()));
            if (slot) return slot.get();
        }
    }
    // A name outside the catalogue order, or a program without the catalogue library.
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
        if (!std::all_of(accepting.begin(), accepting.end(),
                         [&](const Path& p) { return t->accepts(p); }))
            continue;
        bool takesAnyItem =
            std::find(kind.types().begin(), kind.types().end(), item) != kind.types().end();
        (takesAnyItem ? general : specific).push_back(t);
    }
    // Both groups keep the catalogue order inside themselves; only the any-item tools move behind
    // the others.
    specific.insert(specific.end(), general.begin(), general.end());
    return specific;
}

std::vector<Command> ToolRegistry::search(std::string_view query, std::size_t limit) {
    const auto& all = commands();
    std::string_view trimmed = whitespace::trim(query);
    if (trimmed.empty()) {
        return std::vector<Command>(
            all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(limit, all.size())));
    }
    const auto tokens = FoldedText::fold(trimmed).tokens();
    const auto& entries = searchEntries();
    struct Hit {
        std::int64_t score;
        std::size_t index;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (tokens.empty()) {
            hits.push_back({1000, i});  // no tokens: every title scores 0
        } else if (auto s =
                       FuzzyMatcher::score(tokens, entries[i].title, entries[i].compactTitle)) {
            // The title is tried first, and the longer search text only if the title doesn't
            // match. A score of 80 becomes 1080 for a title but 80 * 3 / 4 = 60 for the text.
            hits.push_back({*s + 1000, i});
        } else if (auto t = FuzzyMatcher::score(tokens, entries[i].text, entries[i].compactText)) {
            hits.push_back({*t * 3 / 4, i});
        }
    }
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        // Equal scores fall back to the command index, which makes the order definite although
        // std::sort isn't stable.
        return a.score != b.score ? a.score > b.score : a.index < b.index;
    });
    std::vector<Command> result;
    for (std::size_t i = 0; i < hits.size() && i < limit; ++i) result.push_back(all[hits[i].index]);
    return result;
}

}  // namespace quorvant
