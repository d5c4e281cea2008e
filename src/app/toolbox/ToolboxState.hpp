// What the toolbox window shows beside the tool page's own state: the category on show, the open
// tool, the sidebar's search text, files waiting for a tool, and the five tools opened last.
// The category, the open tool and the recent list are kept in the user defaults; the search text
// and the waiting files are not. It opens tools and commands in the shared ToolboxModel, which
// keeps the input, the files, the modes and the parameter values. GUI thread only.
#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "app/toolpage/ToolboxModel.hpp"

namespace quorvant::app {

class ToolboxState : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* categoryKey = "toolbox.category";
    static constexpr const char* toolKey = "toolbox.tool";
    static constexpr const char* recentKey = "toolbox.recent";
    static constexpr std::size_t recentLimit = 5;

    // Loads the category, the open tool and the recent list; writes nothing.
    explicit ToolboxState(ToolboxModel& model);

    ToolboxModel& model() const { return model_; }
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
    // Shows the command's tool in its mode with this input and the files it takes.
    void open(const Command& command, const QString& input, const std::vector<Path>& files);
    // Shows the category's page, leaving any open tool.
    void showCategory(ToolCategory category);
    // The catalogue tool on show, when the open tool belongs to the category on show.
    const Tool* shownTool() const;

  signals:
    // Any of the five changed.
    void changed();

  private:
    void remember(const std::string& id);

    ToolboxModel& model_;
    ToolCategory category_ = ToolCategory::text;
    std::optional<std::string> toolID_;
    QString search_;
    std::vector<Path> dropped_;
    std::vector<std::string> recent_;
};

}  // namespace quorvant::app
