/*
 * Sorts paths into those a tool opens and those it doesn't, asking the disk and the tool as seldom
 * as it can. offer() collects paths, has a worker read the facts of unknown ones, and passes them
 * on the GUI thread to take(), which changes the model's list and the skipped files. The readers
 * go through split(), which redoes its work when the model's list has a new version. Both paths
 * share the cache behind known() and accepts().
 */
#include "app/toolpage/FileList.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "app/OnMain.hpp"
#include "app/RunThread.hpp"

namespace quorvant::app {

FileList::FileList(const Tool& tool, ToolboxModel& model)
    : tool_(tool), model_(model), alive_(std::make_shared<bool>(true)) {}

// Posted answers hold a weak reference to this flag and check it before they touch the object.
FileList::~FileList() {
    *alive_ = false;
}

FileList::Known& FileList::known(const Path& file) const {
    auto [at, added] = known_.try_emplace(file.native());
    // A path not seen before is read from the disk right here, on the calling thread; offer()
    // fills the cache beforehand to spare the window that.
    if (added) at->second.disk = OnDisk::of(file);
    return at->second;
}

bool FileList::accepts(const Path& file) const {
    Known& k = known(file);
    if (!k.accepted) {
        // A folder's name says nothing about its type, so its verdict is kept for that path only
        // and not per extension.
        if (k.disk.folder) {
            k.accepted = tool_.accepts(file);
        } else {
            // The first .png asks the tool and later ones reuse the answer. Extensions are
            // compared as written, so .PNG has an entry of its own.
            auto [at, added] = byExtension_.try_emplace(file.extension().native(), false);
            if (added) at->second = tool_.accepts(file);
            k.accepted = at->second;
        }
    }
    return *k.accepted;
}

void FileList::split() const {
    // The stored version is empty at first, so the first call never returns here.
    if (splitFrom_ == model_.filesVersion()) return;
    const std::uint64_t list = model_.filesVersion();
    const auto& files = model_.files();
    accepted_.clear();
    listedUnsupported_.clear();
    acceptedBytes_ = 0;
    std::size_t listedKnown = 0;
    for (const auto& f : files) {
        Known& k = known(f);
        // A path listed twice is counted once; the count is compared with the cache's size below,
        // and a larger cache holds entries that are no longer listed.
        if (k.seen != list) {
            k.seen = list;
            ++listedKnown;
        }
        if (accepts(f)) {
            accepted_.push_back(f);
            acceptedBytes_ += k.disk.size;
        } else {
            listedUnsupported_.push_back(f);
        }
    }
    // What is kept is what is known of the files listed now.
    if (known_.size() > listedKnown)
        std::erase_if(known_, [list](const auto& entry) { return entry.second.seen != list; });
    // The words are made again when next asked for, not on each change of the list.
    summary_.reset();
    splitFrom_ = list;
}

const std::vector<Path>& FileList::accepted() const {
    split();
    return accepted_;
}

QString FileList::acceptedSummary() const {
    split();
    if (!summary_) summary_ = FileSummary::text(accepted_, acceptedBytes_);
    return *summary_;
}

std::vector<Path> FileList::unsupported() const {
    split();
    std::vector<Path> out = skipped_;
    out.insert(out.end(), listedUnsupported_.begin(), listedUnsupported_.end());
    return out;
}

void FileList::forgetSkipped(const Path& file) {
    std::erase(skipped_, file);
}

void FileList::offer(std::vector<Path> offered, bool multiple,
                     std::function<void(bool changed)> taken) {
    if (multiple && !offered_.empty()) {
        offered_.insert(offered_.end(), std::make_move_iterator(offered.begin()),
                        std::make_move_iterator(offered.end()));
    } else {
        offered_ = std::move(offered);
    }
    // Raising the number makes answers to earlier offers stale. Their callbacks are then not
    // called; this offer's covers what was merged into it.
    const std::uint64_t offer = ++offers_;
    std::vector<std::string> unknown;
    for (const auto& f : offered_) {
        if (!known_.count(f.native())) unknown.push_back(f.native());
    }
    // With nothing to read, the files are taken at once and the callback runs before offer()
    // returns.
    if (unknown.empty()) {
        // The pending files are emptied first, so adding() is already false when the model's
        // change and the callback are handled.
        taken(take(std::exchange(offered_, {}), multiple));
        return;
    }
    // A look at the disk per file: a thousand of them, or a slow disk, would hold the window.
    std::weak_ptr<bool> alive = alive_;
    // The worker uses only its own copies of the paths; the captured object is first touched back
    // on the GUI thread.
    RunThread::background([this, alive, offer, multiple, unknown = std::move(unknown),
                           taken = std::move(taken)](std::stop_token) mutable {
        std::vector<std::pair<std::string, OnDisk>> facts;
        facts.reserve(unknown.size());
        for (auto& f : unknown) {
            const OnDisk disk = OnDisk::of(Path(f));
            facts.emplace_back(std::move(f), disk);
        }
        onMain([this, alive, offer, multiple, facts = std::move(facts),
                taken = std::move(taken)]() mutable {
            if (auto a = alive.lock(); !a || !*a || offer != offers_) return;
            for (auto& [file, disk] : facts) {
                Known& k = known_[std::move(file)];
                k.disk = disk;
                // The verdict depends on whether the path is a folder, so it is asked for again
                // with the fresh facts.
                k.accepted.reset();
            }
            taken(take(std::exchange(offered_, {}), multiple));
        });
    });
}

bool FileList::take(std::vector<Path> offered, bool multiple) {
    // Sets of the paths' texts: a drop of a thousand files must not compare each with each.
    std::unordered_set<std::string> skipped;
    for (const auto& f : skipped_) skipped.insert(f.native());
    const std::size_t skippedBefore = skipped_.size();
    std::vector<Path> accepted;
    accepted.reserve(offered.size());
    for (auto& f : offered) {
        if (accepts(f)) {
            accepted.push_back(std::move(f));
        } else if (skipped.insert(f.native()).second) {
            skipped_.push_back(std::move(f));
        }
    }
    if (skipped_.size() != skippedBefore) {
        // Stable, so files of the same name from different folders keep the order they were
        // offered in.
        std::stable_sort(skipped_.begin(), skipped_.end(), [](const Path& a, const Path& b) {
            return a.filename().native() < b.filename().native();
        });
    }
    const std::vector<Path>& listed = model_.files();
    std::vector<Path> files;
    bool changed = false;
    if (multiple) {
        files.reserve(listed.size() + accepted.size());
        files.insert(files.end(), listed.begin(), listed.end());
        // Views of the texts in `files`, which never moves its paths while it has room.
        std::unordered_set<std::string_view> seen;
        seen.reserve(files.capacity());
        for (const auto& f : files) seen.insert(f.native());
        for (auto& f : accepted) {
            if (seen.count(f.native())) continue;
            files.push_back(std::move(f));
            // The view must be of the stored path, since the offered one has just been moved from.
            // It also makes a second copy within the same offer count as seen.
            seen.insert(files.back().native());
            changed = true;
        }
    } else if (!accepted.empty()) {
        // A tool for one file takes the first accepted one in place of the list; the other
        // accepted ones are dropped. Offering the file that is already the whole list changes
        // nothing.
        changed = listed.size() != 1 || listed.front() != accepted.front();
        files.push_back(std::move(accepted.front()));
    }
    // The model's change rebuilds what shows the list.
    if (changed) model_.setFiles(std::move(files));
    return changed;
}

}  // namespace quorvant::app
