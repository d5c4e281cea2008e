/*
 * Keeps the toolbox window's choices in memory and mirrors the lasting ones into the defaults
 * store. The constructor loads what was stored, taking a value only when its whole shape fits;
 * from then on a setter assigns the member, writes the store if the value lasts, and emits its
 * signal last, so a slot reading back finds memory and store in step. Both open() functions and
 * showCategory() are chains of these setters, so one call emits several signals, with the state
 * half changed between them. Parameter values are stripped of secret ids on their way to the
 * store, while the copy in memory keeps them.
 */
#include "app/toolpage/ToolboxModel.hpp"

#include <algorithm>

#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::app {

namespace {

// A JSON object whose values are all text; nothing otherwise.
std::optional<std::map<std::string, std::string>> stringMap(const Json& json) {
    const Json::Object* members = json.object();
    if (!members) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : *members) {
        // One value that isn't text rejects the whole object: {"a":"x","b":1} gives nothing, while
        // {} gives an empty map.
        if (!value.string()) return std::nullopt;
        out[key] = *value.string();
    }
    return out;
}

Json toJson(const std::map<std::string, std::string>& map) {
    Json out = Json::emptyObject();
    for (const auto& [key, value] : map) out.set(key, value);
    return out;
}

}  // namespace

std::vector<const Tool*> ToolboxModel::registryTools() {
    return ToolRegistry::tools();
}

// The stored values load first through the other constructor. Reading the catalog here sets
// catalogRead_, even for an empty list, so the first save won't turn to the registry.
ToolboxModel::ToolboxModel(std::shared_ptr<Defaults> defaults, std::vector<const Tool*> catalog)
    : ToolboxModel(std::move(defaults)) {
    readCatalog(catalog);
}

// Only adds to secrets_, so ids that setValue() marked before a late read survive it. The tools
// must not be null; their pointers aren't kept.
void ToolboxModel::readCatalog(const std::vector<const Tool*>& catalog) {
    catalogRead_ = true;
    for (const Tool* tool : catalog) {
        for (const auto& p : tool->parameters()) {
            if (std::holds_alternative<ToolParameter::Secret>(p.kind))
                secrets_[tool->id()].insert(p.id);
        }
    }
}

ToolboxModel::ToolboxModel(std::shared_ptr<Defaults> defaults) : defaults_(std::move(defaults)) {
    // A stored value of the wrong shape is ignored as a whole, and nothing is written back.
    if (auto stored = defaults_->value(modesKey)) {
        if (auto map = stringMap(*stored)) modes_ = std::move(*map);
    }
    if (auto stored = defaults_->value(paramsKey)) {
        if (const Json::Object* tools = stored->object()) {
            // Gathered aside and moved in only when every tool's entry is sound:
            // {"a":{"x":"1"},"b":5} leaves paramValues_ empty rather than holding just "a".
            ParamValues values;
            bool ok = true;
            for (const auto& [toolID, inner] : *tools) {
                auto map = stringMap(inner);
                if (!map) {
                    ok = false;
                    break;
                }
                values[toolID] = std::move(*map);
            }
            if (ok) paramValues_ = std::move(values);
        }
    }
    Defaults& d = *defaults_;
    // A stored category must be one of the ids exactly; anything else starts on the first.
    if (auto raw = d.string(categoryKey)) category_ = categoryFromId(*raw).value_or(category_);
    // Taken without asking whether such a tool exists; shownTool() looks it up each time.
    if (auto id = d.string(toolKey)) toolID_ = *id;
    if (auto stored = d.value(recentKey)) {
        if (const Json::Array* items = stored->array()) {
            std::vector<std::string> ids;
            bool allText = true;
            for (const Json& item : *items) {
                if (!item.string()) {
                    allText = false;
                    break;
                }
                ids.push_back(*item.string());
            }
            // A stored list longer than recentLimit is taken whole; the next remember() cuts it.
            if (allText) recent_ = std::move(ids);
        }
    }
}

void ToolboxModel::setInput(const QString& input) {
    input_ = input;
    emit inputChanged();
}

void ToolboxModel::setFiles(std::vector<Path> files) {
    files_ = std::move(files);
    // Raised for every assignment, even of an equal list, and before the signal, so a slot that
    // compares counts already sees the new one.
    ++filesVersion_;
    emit filesChanged();
}

void ToolboxModel::setModes(std::map<std::string, std::string> modes) {
    modes_ = std::move(modes);
    defaults_->set(modesKey, toJson(modes_));
    emit modesChanged();
}

void ToolboxModel::setMode(const std::string& toolID, const std::string& modeID) {
    auto modes = modes_;
    modes[toolID] = modeID;
    setModes(std::move(modes));
}

void ToolboxModel::setParamValues(ParamValues values) {
    paramValues_ = std::move(values);
    writeParamValues();
    emit paramValuesChanged();
}

void ToolboxModel::writeParamValues() {
    // Must come before the filtering below, which knows only the ids in secrets_: without it, a
    // secret given through setParamValues() would be saved.
    if (!catalogRead_) readCatalog(registryTools());
    ParamValues saved = paramValues_;
    for (const auto& [toolID, ids] : secrets_) {
        auto inner = saved.find(toolID);
        // The inner map stays, even when it becomes empty.
        if (inner != saved.end()) {
            // With "key" secret, {"key":"k","size":"2"} is saved as {"size":"2"}. Only the copy
            // loses it; paramValues_ still answers with "k" until the program ends.
            for (const auto& id : ids) inner->second.erase(id);
        }
    }
    Json out = Json::emptyObject();
    for (const auto& [toolID, inner] : saved) out.set(toolID, toJson(inner));
    defaults_->set(paramsKey, out);
}

Params ToolboxModel::params(const Tool& tool) const {
    Params out = tool.defaultParams();
    auto saved = paramValues_.find(tool.id());
    if (saved != paramValues_.end()) {
        // Every saved id is passed on, with no check that the tool still declares it.
        for (const auto& [id, value] : saved->second) out.set(id, value);
    }
    return out;
}

// Falls back for each parameter by itself: a tool with other values saved still gets this one's
// default.
std::string ToolboxModel::value(const Tool& tool, const ToolParameter& param) const {
    auto saved = paramValues_.find(tool.id());
    if (saved != paramValues_.end()) {
        auto v = saved->second.find(param.id);
        if (v != saved->second.end()) return v->second;
    }
    return param.defaultValue;
}

void ToolboxModel::setValue(const Tool& tool, const ToolParameter& param,
                            const std::string& value) {
    // Has to precede setParamValues(), which saves at once: marked afterwards, the secret could
    // already be in the store.
    if (std::holds_alternative<ToolParameter::Secret>(param.kind))
        secrets_[tool.id()].insert(param.id);
    ParamValues values = paramValues_;
    values[tool.id()][param.id] = value;
    setParamValues(std::move(values));
}

void ToolboxModel::setCategory(ToolCategory category) {
    category_ = category;
    defaults_->set(categoryKey, std::string(categoryId(category)));
    emit changed();
}

void ToolboxModel::setToolID(std::optional<std::string> id) {
    toolID_ = std::move(id);
    // Having no tool is stored as a missing key, so the next start finds none and leaves toolID_
    // empty.
    if (toolID_)
        defaults_->set(toolKey, *toolID_);
    else
        defaults_->remove(toolKey);
    emit changed();
}

void ToolboxModel::setSearch(const QString& text) {
    // The other setters emit even for an equal value. This one doesn't, so open() and
    // showCategory() add no signal when the search is already empty; a null and an empty QString
    // compare equal.
    if (text == search_) return;
    search_ = text;
    emit changed();
}

void ToolboxModel::setDropped(std::vector<Path> files) {
    dropped_ = std::move(files);
    emit changed();
}

void ToolboxModel::setRecent(std::vector<std::string> ids) {
    recent_ = std::move(ids);
    Json list = Json::emptyArray();
    for (const auto& id : recent_) list.push(id);
    defaults_->set(recentKey, std::move(list));
    emit changed();
}

// Puts the id first and drops its older entry, so none appears twice. With a, b, c, d, e, opening
// c gives c, a, b, d, e; opening f gives f, a, b, c, d, and e falls off.
void ToolboxModel::remember(const std::string& id) {
    std::vector<std::string> ids{id};
    for (const auto& old : recent_)
        if (old != id) ids.push_back(old);
    if (ids.size() > recentLimit) ids.resize(recentLimit);
    setRecent(std::move(ids));
}

void ToolboxModel::open(const Tool& tool) {
    setCategory(tool.category());
    setToolID(tool.id());
    setSearch({});
    remember(tool.id());
    // With nothing waiting, the input files stay as they were. Otherwise they are replaced by
    // those the tool accepts, possibly none, and the refused ones are let go too.
    if (!dropped_.empty()) {
        std::vector<Path> taken;
        for (const auto& f : dropped_)
            if (tool.accepts(f)) taken.push_back(f);
        setFiles(std::move(taken));
        setDropped({});
    }
}

void ToolboxModel::open(const Command& command, const QString& input,
                        const std::vector<Path>& files) {
    const Tool& tool = *command.tool;
    setCategory(tool.category());
    setToolID(tool.id());
    setMode(tool.id(), command.mode.id);
    remember(tool.id());
    setInput(input);
    // Files waiting for a tool go to the one picked next, whichever way it was picked.
    std::vector<Path> taken;
    // Waiting files win outright: with a.pdf waiting, `files` isn't looked at, even if the tool
    // refuses a.pdf. The loop reads dropped_ in place, so it is cleared only afterwards.
    for (const auto& f : dropped_.empty() ? files : dropped_)
        if (tool.accepts(f)) taken.push_back(f);
    // Runs even with nothing taken, so a command without files clears those of the tool before.
    setFiles(std::move(taken));
    if (!dropped_.empty()) setDropped({});
    setSearch({});
}

void ToolboxModel::showCategory(ToolCategory category) {
    setCategory(category);
    setToolID(std::nullopt);
    setSearch({});
}

const Tool* ToolboxModel::shownTool() const {
    if (!toolID_) return nullptr;
    const Tool* tool = ToolRegistry::tool(*toolID_);
    // After setCategory() alone, toolID_ still names the earlier tool; comparing categories keeps
    // that tool off a page it doesn't belong to. An id without a tool gives null as well.
    return tool && tool->category() == category_ ? tool : nullptr;
}

}  // namespace quorvant::app
