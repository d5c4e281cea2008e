// The trees of a PDF that poppler and qpdf follow by recursion (pages, form fields and the parents
// of annotations, bookmarks, name and number trees, the structure tree), measured before either
// library follows them. Both build what such a tree holds all at once (every form field, with a
// name that spells out its whole branch, when the first page's annotations are read or a page is
// copied), so a small file nesting one ten thousand levels deep costs minutes and gigabytes, and
// a branch met twice is walked twice. Included only inside this layer: the walk below is the one
// both libraries' readers share, each over its own objects.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/ToolError.hpp"

namespace quorvant::pdftrees {

// Far deeper than any writer nests a tree (eight pages a node reach billions of pages in eleven
// levels; forms and bookmarks go a handful of levels down), and far below where the libraries'
// own work grows out of hand.
constexpr int kDeepest = 256;
// Nodes of one kind of tree, counted as a reader walks them: a node reached twice counts twice.
// A reader that walks each path (qpdf copies a page each time it meets it) would otherwise make
// millions of nodes of a few dozen objects; a real document holds a fraction of this.
constexpr std::uint64_t kLargest = std::uint64_t(1) << 21;

enum class Kind { pages, fields, outline, names, numbers, structure };

// A tree past kDeepest (`deep`) or past kLargest.
struct Fault {
    Kind kind;
    bool deep;
};

// ToolError.invalidInput naming the tree and what is wrong with it, as "“name” has a form-field
// tree nested too deeply to read.".
inline ToolError refusal(const std::string& name, Fault fault) {
    const char* what = "";
    switch (fault.kind) {
        case Kind::pages:
            what = fault.deep ? "has a page tree nested too deeply" : "has a page tree too large";
            break;
        case Kind::fields:
            what = fault.deep ? "has a form-field tree nested too deeply"
                              : "has a form-field tree too large";
            break;
        case Kind::outline:
            what = fault.deep ? "has bookmarks nested too deeply" : "has too many bookmarks";
            break;
        case Kind::names:
            what = fault.deep ? "has a name tree nested too deeply" : "has a name tree too large";
            break;
        case Kind::numbers:
            what =
                fault.deep ? "has a number tree nested too deeply" : "has a number tree too large";
            break;
        case Kind::structure:
            what = fault.deep ? "has a structure tree nested too deeply"
                              : "has a structure tree too large";
            break;
    }
    return ToolError::invalidInput("\u201c" + name + "\u201d " + what + " to read.");
}

// The first tree of the document that is too deep or too large, measured without recursion: an
// explicit path, each object measured once (a node met again is counted from what it measured;
// one met on its own path, a loop, is passed over as the libraries pass over it), and the walk
// ends as soon as a tree passes a bound, so its cost grows with the objects it looks at, never
// with the depth of the file. `Reader` gives the library's objects:
//   Node                     an object as a container holds it (a reference stays one)
//   Node catalog()           the document's catalogue
//   long long id(const Node&)  the object number of a reference, -1 for a direct object
//   Node resolved(const Node&) the object a reference names (a direct object itself)
//   bool isDict(const Node&), bool isArray(const Node&)   of a resolved object
//   Node key(const Node& dict, const char* key)    a value of a resolved dictionary, or null
//   std::size_t length(const Node& array); Node item(const Node& array, std::size_t i)
//   std::vector<Node> values(const Node& dict)   every value of a resolved dictionary
template <class Reader>
std::optional<Fault> firstFault(Reader& reader);

namespace detail {

template <class Reader>
class Walk {
  public:
    using Node = typename Reader::Node;

    explicit Walk(Reader& reader) : r_(reader) {}

    // Measures the trees of `kind` below `roots`. Pages gather the annotations of every page
    // into `annotations` on the way.
    std::optional<Fault> measure(Kind kind, std::vector<Node> roots, bool parents = false) {
        kind_ = kind;
        parents_ = parents;
        met_.clear();
        std::vector<Frame> path;
        path.emplace_back();
        path.back().list = std::move(roots);
        path.back().size = 0;
        while (true) {
            Frame& top = path.back();
            std::optional<Node> kid = next(top);
            if (!kid) {
                if (path.size() == 1) return std::nullopt;
                const Measured done{top.deepest + 1, top.size};
                if (top.id >= 0) met_[top.id] = done;
                path.pop_back();
                if (!add(path.back(), done)) return Fault{kind_, false};
                continue;
            }
            const long long id = r_.id(*kid);
            if (id >= 0) {
                const auto [at, fresh] = met_.try_emplace(id);
                if (!fresh) {
                    // On the path now (a loop): passed over. Measured: counted again.
                    if (at->second && !add(top, *at->second)) return Fault{kind_, false};
                    continue;
                }
            }
            Node node = r_.resolved(*kid);
            if (!r_.isDict(node)) {
                if (id >= 0) met_[id] = Measured{0, 0};
                continue;
            }
            if (static_cast<int>(path.size()) > kDeepest) return Fault{kind_, true};
            Frame entered;
            entered.id = id;
            open(entered, node);
            path.push_back(std::move(entered));
        }
    }

    std::vector<Node> annotations;

  private:
    struct Measured {
        int depth = 0;
        std::uint64_t size = 0;
    };
    // A node on the path and where its children stand: the items of `list` (direct roots) or of
    // the array `items`, one `single` child, or a chain of siblings from `sibling` on.
    struct Frame {
        long long id = -2;
        int deepest = 0;
        std::uint64_t size = 1;
        std::vector<Node> list;
        std::optional<Node> items;
        std::size_t count = 0, at = 0;
        std::optional<Node> single;
        std::optional<Node> sibling;
        std::unordered_set<long long> siblings;
    };

    bool add(Frame& frame, const Measured& child) {
        frame.deepest = std::max(frame.deepest, child.depth);
        frame.size = std::min(frame.size + child.size, kLargest + 1);
        return frame.size <= kLargest;
    }

    // Where the children of `node` are for the tree being measured.
    void open(Frame& frame, const Node& node) {
        switch (kind_) {
            case Kind::outline:
                frame.sibling = r_.key(node, "First");
                return;
            case Kind::structure:
                children(frame, r_.key(node, "K"));
                return;
            case Kind::fields:
                if (parents_) {
                    frame.single = r_.key(node, "Parent");
                    return;
                }
                children(frame, r_.key(node, "Kids"));
                return;
            case Kind::pages: {
                Node kids = r_.key(node, "Kids");
                Node list = r_.resolved(kids);
                if (r_.isArray(list)) {
                    frame.count = r_.length(list);
                    frame.items = std::move(list);
                    return;
                }
                // A page: its annotations, for the walk up their parents.
                Node annots = r_.resolved(r_.key(node, "Annots"));
                if (!r_.isArray(annots)) return;
                const std::size_t n = r_.length(annots);
                for (std::size_t i = 0; i < n && annotations.size() <= kLargest; ++i)
                    annotations.push_back(r_.item(annots, i));
                return;
            }
            case Kind::names:
            case Kind::numbers:
                children(frame, r_.key(node, "Kids"));
                return;
        }
    }

    // An array's items, or a dictionary (or a reference to one) as the one child.
    void children(Frame& frame, Node value) {
        Node list = r_.resolved(value);
        if (r_.isArray(list)) {
            frame.count = r_.length(list);
            frame.items = std::move(list);
        } else if (r_.isDict(list)) {
            frame.single = std::move(value);
        }
    }

    std::optional<Node> next(Frame& frame) {
        if (frame.at < frame.list.size()) return std::move(frame.list[frame.at++]);
        if (frame.items && frame.at < frame.count) return r_.item(*frame.items, frame.at++);
        if (frame.single) {
            std::optional<Node> one = std::move(frame.single);
            frame.single.reset();
            return one;
        }
        if (frame.sibling) {
            // Bookmarks at one level follow each other by /Next; a chain that comes round to an
            // item already met ends there.
            Node item = std::move(*frame.sibling);
            frame.sibling.reset();
            const long long id = r_.id(item);
            if (id >= 0 && !frame.siblings.insert(id).second) return std::nullopt;
            Node resolved = r_.resolved(item);
            if (!r_.isDict(resolved)) return std::nullopt;
            frame.sibling = r_.key(resolved, "Next");
            return std::optional<Node>(std::move(item));
        }
        return std::nullopt;
    }

    Reader& r_;
    Kind kind_ = Kind::pages;
    bool parents_ = false;
    // What each object measured; none while it is on the path.
    std::unordered_map<long long, std::optional<Measured>> met_;
};

}  // namespace detail

template <class Reader>
std::optional<Fault> firstFault(Reader& reader) {
    using Node = typename Reader::Node;
    detail::Walk<Reader> walk(reader);
    const Node catalog = reader.resolved(reader.catalog());
    if (!reader.isDict(catalog)) return std::nullopt;
    const auto one = [&](Node node) {
        std::vector<Node> list;
        list.push_back(std::move(node));
        return list;
    };
    const auto items = [&](const Node& value) {
        std::vector<Node> list;
        Node array = reader.resolved(value);
        if (!reader.isArray(array)) return list;
        const std::size_t n = std::min<std::size_t>(reader.length(array), kLargest + 1);
        for (std::size_t i = 0; i < n; ++i) list.push_back(reader.item(array, i));
        return list;
    };
    const auto in = [&](const Node& dict, const char* key) {
        Node resolved = reader.resolved(dict);
        return reader.isDict(resolved) ? reader.key(resolved, key) : Node();
    };

    if (auto fault = walk.measure(Kind::pages, one(reader.key(catalog, "Pages")))) return fault;
    const Node form = reader.key(catalog, "AcroForm");
    if (auto fault = walk.measure(Kind::fields, items(in(form, "Fields")))) return fault;
    // A widget the form's list doesn't reach is named from its parents up, one branch at a time.
    std::vector<Node> annotations = std::move(walk.annotations);
    if (auto fault = walk.measure(Kind::fields, std::move(annotations), true)) return fault;
    if (auto fault = walk.measure(Kind::outline, one(reader.key(catalog, "Outlines"))))
        return fault;
    const Node structure = reader.key(catalog, "StructTreeRoot");
    std::vector<Node> names;
    const Node nameTrees = reader.resolved(reader.key(catalog, "Names"));
    if (reader.isDict(nameTrees)) names = reader.values(nameTrees);
    names.push_back(in(structure, "IDTree"));
    if (auto fault = walk.measure(Kind::names, std::move(names))) return fault;
    std::vector<Node> numbers = one(reader.key(catalog, "PageLabels"));
    numbers.push_back(in(structure, "ParentTree"));
    if (auto fault = walk.measure(Kind::numbers, std::move(numbers))) return fault;
    return walk.measure(Kind::structure, one(reader.key(catalog, "StructTreeRoot")));
}

}  // namespace quorvant::pdftrees
