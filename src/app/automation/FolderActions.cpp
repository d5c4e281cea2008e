/*
 * Turns inotify events on watched folders into batches of settled files, each batch sent as one
 * request. reload brings watches_ in line with the enabled rules. readEvents notes in a watcher's
 * ready map which files are complete and calls schedule, which waits for a quiet period before
 * scan compares the folder's listing with seen and ready. No event hands a file over by itself; it
 * only puts the next scan off. The inotify descriptor must be open before reload runs, since watch
 * does nothing without one.
 */
#include "app/automation/FolderActions.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>

#include "core/catalog/ToolRegistry.hpp"
#include "core/store/JsonStore.hpp"

namespace quorvant::app {

namespace fs = std::filesystem;

namespace {

// IN_ONLYDIR is a flag, not an event: it makes adding the watch fail when the path is not a
// folder.
constexpr std::uint32_t kEvents = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                                  IN_MOVED_FROM | IN_DELETE | IN_ATTRIB | IN_MOVE_SELF |
                                  IN_DELETE_SELF | IN_ONLYDIR;

// The folder's entries; an error counts as an empty folder.
std::vector<fs::path> listing(const fs::path& folder) {
    // An error halfway through also drops the entries already read, so a caller never works from
    // part of a folder.
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path());
    if (ec) return {};
    return out;
}

// Gives nothing when the path cannot be examined. Links and folders count as size 0, so their size
// always holds still and they pass scan's comparison at the first try.
std::optional<std::uintmax_t> sizeOf(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec) return std::nullopt;
    if (!fs::is_regular_file(status)) return 0;
    const auto size = fs::file_size(path, ec);
    if (ec) return std::nullopt;
    return size;
}

}  // namespace

// Timers keep a weak reference to self_ instead of a plain pointer to this, so a scan still due
// when the object is destroyed finds nothing to run on.
FolderActions::FolderActions(FolderSinks sinks)
    : sinks_(std::move(sinks)), self_(std::make_shared<FolderActions*>(this)) {
    sinks_.scheduler = orTimer(std::move(sinks_.scheduler));
    rules_ = JsonStore::loadList<FolderRule>(FolderRule::kStoreName, sinks_.folder)
                 .value_or(std::vector<FolderRule>{});
}

FolderActions::~FolderActions() {
    *self_ = nullptr;
    stop();
}

void FolderActions::setRules(std::vector<FolderRule> rules) {
    rules_ = std::move(rules);
    JsonStore::saveList(rules_, FolderRule::kStoreName, sinks_.folder);
    if (running_) reload();
}

void FolderActions::start() {
    running_ = true;
    // Calling start while already running keeps the open descriptor and its watchers; the reload
    // below then tries the folders that could not be watched before.
    if (inotify_ < 0) {
        inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_ >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(inotify_, QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                             [this] { readEvents(); });
        }
    }
    reload();
}

void FolderActions::stop() {
    running_ = false;
    // Every scan still due is dropped with its watcher.
    while (!watches_.empty()) unwatch(watches_.begin()->first);
    // The notifier goes before the descriptor is closed, or it would be left listening on a number
    // the system may give to another file. The watchers go first of all, while the kernel's
    // watches can still be removed.
    notifier_.reset();
    if (inotify_ >= 0) ::close(inotify_);
    inotify_ = -1;
}

void FolderActions::reload() {
    std::set<Uuid> enabled;
    for (const auto& rule : rules_)
        if (rule.enabled) enabled.insert(rule.id);
    // The ids are collected first because unwatch erases from watches_, which would break a loop
    // running over it.
    std::vector<Uuid> gone;
    for (const auto& [id, _] : watches_)
        if (!enabled.count(id)) gone.push_back(id);
    for (const auto& id : gone) unwatch(id);
    // A rule that already has a watcher keeps it, along with its seen and ready files, so editing
    // one rule does not make the others start afresh.
    for (const auto& rule : rules_)
        if (rule.enabled && !watches_.count(rule.id)) watch(rule);
}

void FolderActions::watch(const FolderRule& rule) {
    if (inotify_ < 0) return;
    const int descriptor = inotify_add_watch(inotify_, rule.folderURL().c_str(), kEvents);
    if (descriptor < 0) return;  // missing or unreadable: tried again at the next reload
    Watch w;
    w.descriptor = descriptor;
    for (const auto& path : listing(rule.folderURL())) w.seen.insert(path.string());
    watches_[rule.id] = std::move(w);
}

void FolderActions::unwatch(const Uuid& id) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    const int descriptor = it->second.descriptor;
    // The id passed in may be the key of this very entry, as it is when stop calls, so it must not
    // be used after the erase. The descriptor is copied beforehand for the same reason.
    watches_.erase(it);
    // Two rules on one folder share the kernel's watch: it goes with the last of them.
    const bool shared = std::any_of(watches_.begin(), watches_.end(), [&](const auto& w) {
        return w.second.descriptor == descriptor;
    });
    if (!shared && inotify_ >= 0) inotify_rm_watch(inotify_, descriptor);
}

void FolderActions::readEvents() {
    if (inotify_ < 0) return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        // The descriptor is non-blocking, so once the queue is empty the read fails at once and
        // ends the loop instead of holding up the thread.
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events vary in length: len counts the name with its padding of null bytes, and is 0
            // for an event about the watched folder itself. Such an event changes no ready file
            // but still schedules a scan.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            const std::string name = event->len ? std::string(event->name) : std::string();
            for (auto& [id, w] : watches_) {
                if (w.descriptor != event->wd) continue;
                const FolderRule* rule = nullptr;
                for (const auto& r : rules_)
                    if (r.id == id) rule = &r;
                if (!rule) continue;
                if (!name.empty()) {
                    const fs::path path = rule->folderURL() / name;
                    const bool settled = (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) ||
                                         ((event->mask & IN_CREATE) && (event->mask & IN_ISDIR));
                    // A link or folder has no writer to wait for.
                    const bool link =
                        (event->mask & IN_CREATE) && fs::is_symlink(fs::symlink_status(path));
                    if (settled || link) {
                        if (auto size = sizeOf(path)) w.ready[path.string()] = *size;
                    } else if (event->mask & (IN_MODIFY | IN_CREATE)) {
                        // Written to again: it waits for its writer to close it once more.
                        w.ready.erase(path.string());
                    }
                }
                schedule(id);
            }
        }
    }
}

void FolderActions::schedule(const Uuid& id) {
    auto it = watches_.find(id);
    if (it == watches_.end()) return;
    // Each event makes the scans already due out of date. With events at 0, 1 and 2 s the timers
    // fire at 1.5, 2.5 and 3.5 s, and only the last finds its own generation still current.
    const std::uint64_t generation = ++it->second.generation;
    std::weak_ptr<FolderActions*> alive = self_;
    sinks_.scheduler(kSettleMs, [alive, id, generation] {
        auto self = alive.lock();
        if (!self || !*self) return;
        auto w = (*self)->watches_.find(id);
        // Stopped, switched off or changed since: a later event scheduled its own scan.
        if (w == (*self)->watches_.end() || w->second.generation != generation) return;
        (*self)->scan(id);
    });
}

void FolderActions::scan(const Uuid& id) {
    const auto rule =
        std::find_if(rules_.begin(), rules_.end(), [&](const FolderRule& r) { return r.id == id; });
    auto w = watches_.find(id);
    if (rule == rules_.end() || w == watches_.end()) return;
    Watch& watch = w->second;
    const std::vector<fs::path> entries = listing(rule->folderURL());
    const std::vector<fs::path> fresh = FolderRule::newFiles(entries, watch.seen);
    std::vector<Path> taken;
    std::set<std::string> waiting;
    bool again = false;
    for (const auto& path : fresh) {
        const std::string key = path.string();
        auto ready = watch.ready.find(key);
        const auto size = sizeOf(path);
        // A file without a ready entry needs no new timer here: the event that reports its writer
        // closing it schedules the next scan.
        if (ready == watch.ready.end() || !size) {
            waiting.insert(key);  // still being written: not seen yet
            continue;
        }
        // For example, a file closed at 1000 bytes that now has 1400 is noted as 1400 and left for
        // the next scan, which takes it only if it still has 1400.
        if (*size != ready->second) {
            // Grew (or shrank) since its writer closed it: wait another quiet period.
            ready->second = *size;
            waiting.insert(key);
            again = true;
            continue;
        }
        taken.push_back(path);
        watch.ready.erase(ready);
    }
    // Taken files are marked as seen here so that they are not handed over twice. Waiting ones are
    // left out, or no later scan would find them new.
    for (const auto& path : entries)
        if (!waiting.count(path.string())) watch.seen.insert(path.string());
    // A size that changed may bring no further event, so the scan has to book its own successor.
    if (again) schedule(id);
    if (taken.empty()) return;
    headless::Request request = headless::Request::fromCommand(rule->command);
    request.params = rule->params;
    request.files = taken;
    request.outputDirectory = rule->outputURL();
    std::error_code ec;
    // With an error code passed in, a folder that cannot be created does not throw, and the
    // request is still sent.
    fs::create_directories(rule->outputURL(), ec);
    if (sinks_.run) sinks_.run(std::move(request));
}

std::vector<Command> FolderActions::fileCommands() {
    std::vector<Command> out;
    for (const Command& command : ToolRegistry::commands())
        if (command.tool->inputKind().isFiles()) out.push_back(command);
    return out;
}

}  // namespace quorvant::app
