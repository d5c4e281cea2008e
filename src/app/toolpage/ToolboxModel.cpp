#include "app/toolpage/ToolboxModel.hpp"

#include "core/catalog/ToolRegistry.hpp"

namespace quorvant::app {

namespace {

// A JSON object whose values are all text; nothing otherwise.
std::optional<std::map<std::string, std::string>> stringMap(const Json& json) {
    const Json::Object* members = json.object();
    if (!members) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [key, value] : *members) {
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

ToolboxModel::ToolboxModel(std::shared_ptr<Defaults> defaults, std::vector<const Tool*> catalog)
    : defaults_(std::move(defaults)) {
    for (const Tool* tool : catalog) {
        for (const auto& p : tool->parameters()) {
            if (std::holds_alternative<ToolParameter::Secret>(p.kind))
                secrets_[tool->id()].insert(p.id);
        }
    }
    // A stored value of the wrong shape is ignored as a whole, and nothing is written back.
    if (auto stored = defaults_->value(modesKey)) {
        if (auto map = stringMap(*stored)) modes_ = std::move(*map);
    }
    if (auto stored = defaults_->value(paramsKey)) {
        if (const Json::Object* tools = stored->object()) {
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
}

void ToolboxModel::setInput(const QString& input) {
    input_ = input;
    emit inputChanged();
}

void ToolboxModel::setFiles(std::vector<Path> files) {
    files_ = std::move(files);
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
    ParamValues saved = paramValues_;
    for (const auto& [toolID, ids] : secrets_) {
        auto inner = saved.find(toolID);
        // The inner map stays, even when it becomes empty.
        if (inner != saved.end()) {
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
        for (const auto& [id, value] : saved->second) out.set(id, value);
    }
    return out;
}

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
    if (std::holds_alternative<ToolParameter::Secret>(param.kind))
        secrets_[tool.id()].insert(param.id);
    ParamValues values = paramValues_;
    values[tool.id()][param.id] = value;
    setParamValues(std::move(values));
}

}  // namespace quorvant::app
