// The toolbox window's state that the tool page reads and writes: the open tool's text input and
// input files, every tool's chosen mode and parameter values. Modes and parameter values are kept
// in the user defaults ("toolbox.modes", "toolbox.params"); values of secret parameters never are.
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/store/Defaults.hpp"
#include "core/tool/Tool.hpp"

namespace quorvant::app {

class ToolboxModel : public QObject {
    Q_OBJECT
  public:
    using ParamValues = std::map<std::string, std::map<std::string, std::string>>;

    static constexpr const char* modesKey = "toolbox.modes";
    static constexpr const char* paramsKey = "toolbox.params";

    // Loads the modes and parameter values from `defaults`; writes nothing. `catalog` names the
    // tools whose secret parameters are left out of the saved copy.
    explicit ToolboxModel(std::shared_ptr<Defaults> defaults,
                          std::vector<const Tool*> catalog = registryTools());
    static std::vector<const Tool*> registryTools();

    const QString& input() const { return input_; }
    void setInput(const QString& input);
    const std::vector<Path>& files() const { return files_; }
    void setFiles(std::vector<Path> files);
    const std::map<std::string, std::string>& modes() const { return modes_; }
    // Assigns the whole map and writes it.
    void setModes(std::map<std::string, std::string> modes);
    void setMode(const std::string& toolID, const std::string& modeID);
    const ParamValues& paramValues() const { return paramValues_; }
    // Assigns the whole map and writes it, secret values left out of the saved copy.
    void setParamValues(ParamValues values);

    // The tool's defaults with its saved values laid over them (saved values win, empty ones too).
    Params params(const Tool& tool) const;
    // The two halves of a parameter control's binding: the saved value, else the default…
    std::string value(const Tool& tool, const ToolParameter& param) const;
    // …and storing a new one (written at once).
    void setValue(const Tool& tool, const ToolParameter& param, const std::string& value);

    Defaults& defaults() { return *defaults_; }

  signals:
    void inputChanged();
    void filesChanged();
    void modesChanged();
    void paramValuesChanged();

  private:
    void writeParamValues();

    std::shared_ptr<Defaults> defaults_;
    // Secret parameter ids by tool id: the catalogue's, and those of any tool whose secret went
    // through `setValue`, so a secret stays out of the file even for a tool the catalogue lacks.
    std::map<std::string, std::set<std::string>> secrets_;
    QString input_;
    std::vector<Path> files_;
    std::map<std::string, std::string> modes_;
    ParamValues paramValues_;
};

}  // namespace quorvant::app
