// The catalogue: every tool once, in one fixed order, expanded into commands, with lookups.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

// Made by the catalogue library (src/catalog), which every program using the registry links (a
// program without it fails to link): one instance of each tool type, in registry order.
std::vector<std::unique_ptr<Tool>> makeCatalogTools();
// The same library's tool at `index` of catalogueOrder() alone, so that running one tool builds
// only its declaration; null past the end, or when the catalogue builds only the whole list.
std::unique_ptr<Tool> makeCatalogTool(std::size_t index);

class ToolRegistry {
  public:
    // Both lists are made once, on first use, from whichever thread asks first.
    static const std::vector<const Tool*>& tools();
    static const std::vector<Command>& commands();

    // Exact, case-sensitive id; nothing for anything else. Until the lists are needed, only the
    // tool asked for is built; it is the same instance the lists hold later.
    static const Tool* tool(const std::string& id);
    static std::vector<const Tool*> tools(ToolCategory category);
    // Tools that can take all these files together; tools made for any item come last.
    static std::vector<const Tool*> tools(const std::vector<Path>& accepting);
    // Commands matching the query, best first, at most `limit`; an empty query lists them in order.
    static std::vector<Command> search(std::string_view query, std::size_t limit);
};

}  // namespace quorvant
