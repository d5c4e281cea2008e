// The toolbox window's state: the category on show, the open tool, the sidebar's search text,
// files waiting for a tool and the five tools opened last, and what the tool page reads and
// writes: the open tool's text input and input files, every tool's chosen mode and parameter
// values. The category, the open tool, the recent list, the modes and the parameter values are
// kept in the user defaults; the search text, the waiting files, the input and the files are not,
// and values of secret parameters never are. GUI thread only.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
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
    static constexpr const char* categoryKey = "toolbox.category";
    static constexpr const char* toolKey = "toolbox.tool";
    static constexpr const char* recentKey = "toolbox.recent";
    static constexpr std::size_t recentLimit = 5;

    // Loads the category, the open tool, the recent list, the modes and the parameter values
    // from `defaults`; writes nothing. `catalog` names the
    // tools whose secret parameters are left out of the saved copy.
    ToolboxModel(std::shared_ptr<Defaults> defaults, std::vector<const Tool*> catalog);
    // As above over the registry's tools, which are read on the first save only: the resident
    // program makes this model at start and may never open the toolbox.
    explicit ToolboxModel(std::shared_ptr<Defaults> defaults);
    static std::vector<const Tool*> registryTools();

    const QString& input() const { return input_; }
    void setInput(const QString& input);
    const std::vector<Path>& files() const { return files_; }
    void setFiles(std::vector<Path> files);
    // Counts the assignments of the file list: what a reader worked out from the list stays
    // good while the count is the same, without comparing a thousand paths.
    std::uint64_t filesVersion() const { return filesVersion_; }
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

    // ---- what the window shows
    ToolCategory category() const { return category_; }
    const std::optional<std::string>& toolID() const { return toolID_; }
    const QString& search() const { return search_; }
    const std::vector<Path>& dropped() const { return dropped_; }
    const std::vector<std::string>& recent() const { return recent_; }

    void setCategory(ToolCategory category);
    void setToolID(std::optional<std::string> id);
    void setSearch(const QString& text);
    void setDropped(std::vector<Path> files);
    void setRecent(std::vector<std::string> ids);

    // Shows the tool's page; files waiting for a tool go to it, as far as it takes them.
    void open(const Tool& tool);
    // Shows the command's tool in its mode with this input and the files it takes: the waiting
    // files when there are any (they are let go), else `files`.
    void open(const Command& command, const QString& input, const std::vector<Path>& files);
    // Shows the category's page, leaving any open tool.
    void showCategory(ToolCategory category);
    // The catalogue tool on show, when the open tool belongs to the category on show.
    const Tool* shownTool() const;

  signals:
    // The category, the open tool, the search text, the waiting files or the recent list changed.
    void changed();
    void inputChanged();
    void filesChanged();
    void modesChanged();
    void paramValuesChanged();

  private:
    void writeParamValues();
    void readCatalog(const std::vector<const Tool*>& catalog);
    void remember(const std::string& id);

    std::shared_ptr<Defaults> defaults_;
    // Secret parameter ids by tool id: the catalogue's, and those of any tool whose secret went
    // through `setValue`, so a secret stays out of the file even for a tool the catalogue lacks.
    std::map<std::string, std::set<std::string>> secrets_;
    bool catalogRead_ = false;
    QString input_;
    std::vector<Path> files_;
    std::uint64_t filesVersion_ = 0;
    std::map<std::string, std::string> modes_;
    ParamValues paramValues_;
    ToolCategory category_ = ToolCategory::text;
    std::optional<std::string> toolID_;
    QString search_;
    std::vector<Path> dropped_;
    std::vector<std::string> recent_;
};

}  // namespace quorvant::app
