// Folder actions: new files in a watched folder go together through the rule's file command,
// whose results land in the folder's "Quorvant" subfolder. A file counts as arrived only once
// its writer has closed it (or it was moved in) and its size held still for 1.5 s, so a slow copy
// is never handed over half-written; files there before watching began are never new.
#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Scheduler.hpp"
#include "core/headless/Request.hpp"
#include "core/store/FolderRule.hpp"
#include "core/tool/Tool.hpp"

class QSocketNotifier;

namespace quorvant::app {

struct FolderSinks {
    // Runs a request in the background and reports its outcome (the request runner).
    std::function<void(headless::Request)> run;
    // The 1.5 s settling wait; the real clock when empty.
    Scheduler scheduler;
    // The store's folder; the application support folder when empty.
    std::optional<std::filesystem::path> folder;
};

class FolderActions {
  public:
    static constexpr int kSettleMs = 1500;

    explicit FolderActions(FolderSinks sinks);
    ~FolderActions();

    const std::vector<FolderRule>& rules() const { return rules_; }
    // Replaces the list, stores it whole, and rebuilds the watchers while running.
    void setRules(std::vector<FolderRule> rules);

    void start();
    void stop();
    bool running() const { return running_; }
    // Whether a rule has a watcher now.
    bool watching(const Uuid& id) const { return watches_.count(id) != 0; }

    // The commands a rule may use: every mode of every tool that takes files.
    static std::vector<Command> fileCommands();

    // Reads the watchers' pending events now (the socket notifier does it on its own).
    void readEvents();

  private:
    struct Watch {
        int descriptor = -1;
        std::set<std::string> seen;
        // Files whose writer closed them (or that were moved in), with their size then.
        std::map<std::string, std::uintmax_t> ready;
        std::uint64_t generation = 0;  // bumped by every event: only the last scan runs
    };
    void reload();
    void watch(const FolderRule& rule);
    void unwatch(const Uuid& id);
    void schedule(const Uuid& id);
    void scan(const Uuid& id);

    FolderSinks sinks_;
    std::vector<FolderRule> rules_;
    std::map<Uuid, Watch> watches_;
    bool running_ = false;
    int inotify_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::shared_ptr<FolderActions*> self_;
};

}  // namespace quorvant::app
