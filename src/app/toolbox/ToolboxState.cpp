/*
 * Holds what the toolbox shows and writes the lasting part of it through to the user defaults. The
 * setters store a value and emit changed(); the open and show methods are built from those
 * setters, so listeners hear several changes for one action and see the steps in between.
 */
#include "app/toolbox/ToolboxState.hpp"

#include <algorithm>

#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::app {

ToolboxState::ToolboxState(ToolboxModel& model) : model_(model) {
    Defaults& d = model_.defaults();
    // A stored category must be one of the ids exactly; anything else starts on the first.
    if (auto raw = d.string(categoryKey)) category_ = categoryFromId(*raw).value_or(category_);
    if (auto id = d.string(toolKey)) toolID_ = *id;
    if (auto stored = d.value(recentKey)) {
        if (const Json::Array* items = stored->array()) {
            std::vector<std::string> ids;
            // The list is taken whole or not at all: one item that is not text leaves recent_
            // empty.
            bool allText = true;
            for (const Json& item : *items) {
                if (!item.string()) {
                    allText = false;
                    break;
                }
                ids.push_back(*item.string());
            }
            if (allText) recent_ = std::move(ids);
        }
    }
}

void ToolboxState::setCategory(ToolCategory category) {
    category_ = category;
    model_.defaults().set(categoryKey, std::string(categoryId(category)));
    emit changed();
}

void ToolboxState::setToolID(std::optional<std::string> id) {
    toolID_ = std::move(id);
    if (toolID_)
        model_.defaults().set(toolKey, *toolID_);
    else
        model_.defaults().remove(toolKey);
    emit changed();
}

void ToolboxState::setSearch(const QString& text) {
    // An unchanged text emits nothing, so a listener that writes the same text back does not start
    // a loop.
    if (text == search_) return;
    search_ = text;
    emit changed();
}

void ToolboxState::setDropped(std::vector<Path> files) {
    dropped_ = std::move(files);
    emit changed();
}

void ToolboxState::setRecent(std::vector<std::string> ids) {
    recent_ = std::move(ids);
    Json list = Json::emptyArray();
    for (const auto& id : recent_) list.push(id);
    model_.defaults().set(recentKey, std::move(list));
    emit changed();
}

void ToolboxState::remember(const std::string& id) {
    // Puts the id first and drops its older place: a, b, c, d, e becomes c, a, b, d, e after c,
    // and f, a, b, c, d after f.
    std::vector<std::string> ids{id};
    for (const auto& old : recent_)
        if (old != id) ids.push_back(old);
    if (ids.size() > recentLimit) ids.resize(recentLimit);
    setRecent(std::move(ids));
}

void ToolboxState::open(const Tool& tool) {
    setCategory(tool.category());
    setToolID(tool.id());
    setSearch({});
    remember(tool.id());
    // Without waiting files the model's files stay as they are; the other overload replaces them
    // in any case.
    if (!dropped_.empty()) {
        std::vector<Path> taken;
        for (const auto& f : dropped_)
            if (tool.accepts(f)) taken.push_back(f);
        model_.setFiles(std::move(taken));
        setDropped({});
    }
}

void ToolboxState::open(const Command& command, const QString& input,
                        const std::vector<Path>& files) {
    const Tool& tool = *command.tool;
    setCategory(tool.category());
    setToolID(tool.id());
    model_.setMode(tool.id(), command.mode.id);
    remember(tool.id());
    model_.setInput(input);
    std::vector<Path> taken;
    for (const auto& f : files)
        if (tool.accepts(f)) taken.push_back(f);
    model_.setFiles(std::move(taken));
    setSearch({});
}

void ToolboxState::showCategory(ToolCategory category) {
    setCategory(category);
    setToolID(std::nullopt);
    setSearch({});
}

const Tool* ToolboxState::shownTool() const {
    if (!toolID_) return nullptr;
    const Tool* tool = ToolRegistry::tool(*toolID_);
    // An id the registry does not know, or a tool of another category, counts as no tool, although
    // toolID_ keeps it.
    return tool && tool->category() == category_ ? tool : nullptr;
}

}  // namespace quorvant::app
