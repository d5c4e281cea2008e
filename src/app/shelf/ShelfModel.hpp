// The drag shelf's list: local files parked for a while, in the order they came, and the hand-off
// of the whole list to the toolbox. It only keeps paths; no file is ever copied or changed.
#pragma once

#include <QObject>
#include <functional>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant::app {

class ShelfModel : public QObject {
    Q_OBJECT
  public:
    const std::vector<Path>& files() const { return files_; }

    // Appends the files not yet on the shelf, in the order given, as one change; files already
    // there are skipped and an empty list changes nothing.
    void add(const std::vector<Path>& files);
    // Takes every entry equal to `file` off the shelf; the others keep their order.
    void remove(const Path& file);
    void clear();

    // Called by "Tools…" with the whole list; set by the program at launch.
    std::function<void(const std::vector<Path>&)> openInToolbox = [](const std::vector<Path>&) {};

  signals:
    void changed();

  private:
    std::vector<Path> files_;
};

}  // namespace quorvant::app
