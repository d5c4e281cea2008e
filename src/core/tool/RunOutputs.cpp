#include "core/tool/RunOutputs.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "base/PublishedItems.hpp"
#include "base/RunStop.hpp"

namespace quorvant::runoutputs {

namespace {

// An output as it was published: its name and the item that took it, so that an item someone put
// under that name since is never mistaken for it.
struct Placed {
    Path path;
    dev_t device;
    ino_t inode;
};

class Record {
  public:
    explicit Record(const Told* told) : outer_(std::exchange(current(), this)), told_(told) {}
    ~Record() {
        current() = outer_;
        if (outer_)
            for (Placed& p : placed_) outer_->placed_.push_back(std::move(p));
    }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    static Record*& current() {
        thread_local Record* record = nullptr;
        return record;
    }

    std::vector<Path> paths() const {
        std::vector<Path> out;
        for (const Placed& p : placed_) out.push_back(p.path);
        return out;
    }

    void add(const Path& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) placed_.push_back({path, st.st_dev, st.st_ino});
        // Told at once, beside this note: should the process end while the work is stuck, this
        // run's end never comes, and the forced end takes it back instead.
        published::note(path);
        for (const Record* r = this; r; r = r->outer_) {
            if (r->told_ && *r->told_) {
                (*r->told_)(path);
                break;
            }
        }
    }

    // Removes what was published, the latest first, where the name still holds it.
    void takeBack() noexcept {
        for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
            struct stat st {};
            if (::lstat(it->path.c_str(), &st) != 0 || st.st_dev != it->device ||
                st.st_ino != it->inode)
                continue;
            std::error_code ec;
            std::filesystem::remove_all(it->path, ec);
        }
        placed_.clear();
    }

  private:
    Record* outer_;
    const Told* told_;
    std::vector<Placed> placed_;
};

}  // namespace

void note(const Path& placed) {
    if (Record* record = Record::current()) record->add(placed);
}

ToolResult run(std::stop_token stop, const std::function<ToolResult()>& perform,
               std::vector<Path>* published, const Told& told) {
    const runstop::Scope stopScope(stop);
    Record record(&told);
    try {
        ToolResult result = perform();
        // A stop that reached the work as a file it couldn't finish cancels the run, and nothing
        // is left. Work that finished whole stands though a stop came as it ended: a desktop
        // batch lets the file in flight land.
        if (stop.stop_requested() && !result.failures.empty()) {
            record.takeBack();
            throw Cancelled();
        }
        if (published) *published = record.paths();
        return result;
    } catch (const Cancelled&) {
        record.takeBack();
        throw;
    } catch (const std::exception&) {
        // A stop often reaches the work as a failure of what it was doing (a library's write
        // cut short says it couldn't write): a stopped run is cancelled, never a failure.
        if (!stop.stop_requested()) throw;
        record.takeBack();
        throw Cancelled();
    }
}

}  // namespace quorvant::runoutputs
