/*
 * Finds scanners, runs scans and makes PDFs while the GUI thread stays free. Looks and scans are
 * jobs posted to one worker, which hands them the ScannerState with the library, the open session
 * and the known capabilities. Results come back through onMain and touch the model only if its
 * QPointer still holds. start begins a chain of repeated looks that stop ends. A scan reports each
 * page to pageArrived and its end to finish, which either keeps the PNG pages or passes them to
 * makePdf and its own thread.
 */
#include "app/scanner/ScannerModel.hpp"

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <string_view>

#include "app/OnMain.hpp"
#include "app/scanner/PageFile.hpp"
#include "app/scanner/ScanChoices.hpp"
#include "app/scanner/ScannerWorker.hpp"
#include "core/headless/Headless.hpp"
#include "platform/dirs/Dirs.hpp"

namespace quorvant::app {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

QString fileName(const Path& path) {
    return fromUtf8(path.filename().string());
}

// A space goes in only when both parts exist. With neither, the name is empty and scan says
// "scanner" instead.
std::string nameOf(const scanner::Device& device) {
    std::string name = device.vendor;
    if (!device.model.empty()) {
        if (!name.empty()) name += ' ';
        name += device.model;
    }
    return name;
}

// Lists the devices and learns, once each, what they offer.
std::vector<ScannerDevice> listDevices(ScannerState& state) {
    std::vector<ScannerDevice> out;
    if (!state.library) return out;
    std::vector<scanner::Device> devices;
    try {
        devices = state.library->devices();
    } catch (const std::exception&) {
        // A failed listing gives the same empty list as no devices at all, so found will drop
        // every scanner until a later look succeeds.
        return out;
    }
    for (const auto& d : devices) {
        auto known = state.known.find(d.name);
        if (known == state.known.end()) {
            try {
                scanner::Capabilities caps;
                // The session already open answers for its own device, so the device isn't opened
                // a second time. Other devices get a session that lasts just for this question.
                if (state.session && state.session->deviceName() == d.name) {
                    caps = state.session->capabilities();
                } else {
                    caps = scanner::Session(d.name).capabilities();
                }
                known = state.known.emplace(d.name, caps).first;
            } catch (const std::exception&) {
                // Busy or unreachable now: listed without a feeder, asked again next time.
            }
        }
        out.push_back({d.name, nameOf(d), known != state.known.end() && known->second.hasFeeder});
    }
    return out;
}

}  // namespace

ScannerModel::ScannerModel(ScannerSinks sinks) : sinks_(std::move(sinks)) {
    // Timers of the model's own, deleted with it: nothing of its code is left with Qt once it is
    // gone (a single-shot timer's call would be, until it fired, and would find the model freed).
    if (!sinks_.scheduler) {
        sinks_.scheduler = [this](int ms, std::function<void()> work) {
            auto* timer = new QTimer(this);
            timer->setSingleShot(true);
            // The timer is released with deleteLater because this code runs inside the timer's own
            // signal, where deleting it directly would pull it from under Qt.
            QObject::connect(timer, &QTimer::timeout, this, [timer, work = std::move(work)] {
                timer->deleteLater();
                work();
            });
            timer->start(ms);
        };
    }
}

ScannerModel::~ScannerModel() {
    // The stop request goes out before the worker is taken down, so a scan under way already has
    // it by then.
    scanStop_.request_stop();
    worker_.reset();
    // Waits for the PDF step, when one runs: no thread of the scanner's outlives its model.
    pdf_.join();
}

void ScannerModel::changed() {
    if (onChange) onChange();
}

void ScannerModel::setStatus(const QString& status) {
    status_ = status;
    changed();
}

const ScannerDevice* ScannerModel::current() const {
    if (scanners_.empty()) return nullptr;
    for (const auto& s : scanners_) {
        // Without a selection only an entry with an empty id matches, so the first scanner is
        // normally the one used.
        if (selected_ ? s.id == *selected_ : s.id.empty()) return &s;
    }
    // A selected scanner that isn't listed now is replaced by the first one for the moment.
    // selected_ itself stays, so the choice counts again once that scanner returns.
    return &scanners_.front();
}

void ScannerModel::setSelected(const std::string& id) {
    selected_ = id;
    changed();
}
void ScannerModel::setSource(const std::string& id) {
    source_ = id;
    changed();
}
void ScannerModel::setResolution(const std::string& id) {
    resolution_ = id;
    changed();
}
void ScannerModel::setColor(const std::string& id) {
    color_ = id;
    changed();
}
void ScannerModel::setFormat(const std::string& id) {
    format_ = id;
    changed();
}

// One "key=value" line per setting, then one "output" line per file in order. selected_ is written
// only when set, so restore can leave it unset.
std::string ScannerModel::keepsake() const {
    std::string text;
    const auto line = [&text](std::string_view key, const std::string& value) {
        // A value with a line break would split into two fields: it isn't kept.
        if (value.find('\n') != std::string::npos) return;
        text.append(key).append("=").append(value).append("\n");
    };
    line("source", source_);
    line("resolution", resolution_);
    line("color", color_);
    line("format", format_);
    if (selected_) line("selected", *selected_);
    for (const Path& file : lastOutput_) line("output", file.string());
    return text;
}

void ScannerModel::restore(const std::string& keepsake) {
    std::vector<Path> output;
    std::size_t at = 0;
    while (at < keepsake.size()) {
        std::size_t end = keepsake.find('\n', at);
        // A last line without a line break is still read; the next start then lies past the end
        // and the loop stops.
        if (end == std::string::npos) end = keepsake.size();
        const std::string_view line(keepsake.data() + at, end - at);
        at = end + 1;
        // Splits at the first "=", so a value may contain more of them: "output=/a/b=c.pdf" gives
        // the path "/a/b=c.pdf".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string value(line.substr(equals + 1));
        if (key == "source")
            source_ = value;
        else if (key == "resolution")
            resolution_ = value;
        else if (key == "color")
            color_ = value;
        else if (key == "format")
            format_ = value;
        else if (key == "selected")
            selected_ = value;
        else if (key == "output" && !value.empty())
            output.emplace_back(value);
    }
    // Replaced even when the text lists no files, whereas a setting missing from the text keeps
    // its present value.
    lastOutput_ = std::move(output);
    changed();
}

void ScannerModel::start() {
    // A second start while browsing would set a second chain of looks going beside the first.
    if (browsing_) return;
    browsing_ = true;
    // Marks the looks of this start. After a quick stop and start, a timer from before finds
    // browsing_ true again, and only the differing number tells it to end.
    ++generation_;
    // The backends load on the first look, not when the program starts.
    if (!worker_) worker_ = std::make_unique<ScannerWorker>();
    look();
    QPointer<ScannerModel> self(this);
    sinks_.scheduler(kNoScannerCheckMs, [self] {
        if (self && self->scanners_.empty()) self->setStatus(kNoScannersYet);
    });
}

void ScannerModel::look() {
    QPointer<ScannerModel> self(this);
    const int generation = generation_;
    // Counted here and uncounted when the answer reaches the main thread, so onSettled can wait
    // for the last look outstanding.
    ++pendingLooks_;
    worker_->post([self, generation](ScannerState& state) {
        auto devices = listDevices(state);
        onMain([self, generation, devices = std::move(devices)] {
            if (!self) return;
            ++self->looks_;
            --self->pendingLooks_;
            // An answer from an earlier start is dropped without scheduling another look, which
            // ends its chain. If browsing has stopped altogether, the last such answer calls
            // onSettled.
            if (!self->browsing_ || generation != self->generation_) {
                if (!self->browsing_ && !self->pendingLooks_ && self->onSettled) self->onSettled();
                return;
            }
            self->found(devices);
            // Asked again while the window shows: scanners come and go.
            self->sinks_.scheduler(kRepeatMs, [self, generation] {
                // The next look is scheduled only after this one's answer has been handled, so a
                // slow listing doesn't pile up looks behind it.
                if (self && self->browsing_ && generation == self->generation_) self->look();
            });
        });
    });
}

// Merges a look's list into scanners_: vanished entries go first, known ones are updated in place
// and new ones are added at the end, so the order on screen stays steady. onChange is called at
// most once, and not at all when nothing differs.
void ScannerModel::found(const std::vector<ScannerDevice>& devices) {
    bool any = false;
    // Gone: every entry the backends no longer list.
    const auto before = scanners_.size();
    std::erase_if(scanners_, [&](const ScannerDevice& s) {
        return std::none_of(devices.begin(), devices.end(),
                            [&](const ScannerDevice& d) { return d.id == s.id; });
    });
    if (scanners_.size() != before) {
        any = true;
        if (scanners_.empty()) status_ = QStringLiteral("No scanners found.");
    }
    for (const auto& d : devices) {
        auto it = std::find_if(scanners_.begin(), scanners_.end(),
                               [&](const ScannerDevice& s) { return s.id == d.id; });
        if (it != scanners_.end()) {
            // What a device offers may be learnt a look later (it was busy the first time).
            if (it->hasFeeder != d.hasFeeder || it->name != d.name) {
                *it = d;
                any = true;
            }
            continue;
        }
        scanners_.push_back(d);
        // Only fills an empty choice, so a selection made by the user or brought back by restore
        // isn't overridden by whichever device appears first.
        if (!selected_) selected_ = d.id;
        status_ = QStringLiteral("Ready");
        any = true;
    }
    if (any) changed();
}

void ScannerModel::stop() {
    scanStop_.request_stop();
    // The session belongs to the worker's state, so it is closed by a job there rather than from
    // this thread. open_ is set by scan, so no job is posted when nothing has been scanned since
    // the last stop.
    if (open_ && worker_) worker_->post([](ScannerState& state) { state.session.reset(); });
    open_.reset();
    browsing_ = false;
    changed();
}

void ScannerModel::scan() {
    const ScannerDevice* device = current();
    if (!device) return;
    busy_ = true;
    // Emptied so that finish counts this scan's pages alone. lastOutput_ is left as it is until
    // there is a new result to replace it.
    pages_.clear();
    status_ = QStringLiteral("Connecting to ") +
              (device->name.empty() ? QStringLiteral("scanner") : fromUtf8(device->name)) +
              QStringLiteral("\u2026");
    changed();
    open_ = device->id;
    if (!worker_) worker_ = std::make_unique<ScannerWorker>();

    // Everything the worker needs from the model, copied on this thread, so changing a picker
    // during the scan has no effect on it.
    struct Job {
        std::string device;
        bool feeder;
        int requested;
        scanner::Colour colour;
        std::string documentName;
        Path folder;
        std::stop_token stop;
    };
    const double now =
        sinks_.now
            ? sinks_.now()
            : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // A stop source can't be taken back once stopped, so each scan gets a fresh one. It must be
    // made before the job takes its token from it below.
    scanStop_ = std::stop_source();
    Job job{device->id,
            source_ == "feeder",
            requestedResolution(resolution_),
            colourOf(color_),
            documentName(now),
            sinks_.downloads ? sinks_.downloads() : dirs::downloads(),
            scanStop_.get_token()};

    QPointer<ScannerModel> self(this);
    worker_->post([self, job](ScannerState& state) {
        // Carries work to the main thread and checks there that the model still exists; a check on
        // the worker could be out of date by the time the work ran.
        const auto post = [self](std::function<void(ScannerModel&)> work) {
            onMain([self, work = std::move(work)] {
                if (self) work(*self);
            });
        };
        try {
            if (!state.library) throw scanner::Error(state.libraryError);
            // Kept open across scans of one scanner; another scanner's session closes first.
            if (!state.session || state.session->deviceName() != job.device) {
                // Closed explicitly first: the assignment alone would open the new session while
                // the old one was still held.
                state.session.reset();
                state.session = std::make_unique<scanner::Session>(job.device);
            }
            scanner::Session& session = *state.session;
            const scanner::Capabilities caps = session.capabilities();
            // Also refreshes what listDevices remembers, so a device that was too busy to answer
            // earlier shows its feeder at the next look.
            state.known[job.device] = caps;
            // Asking for a feeder the device lacks falls back to the flatbed, and the loop below
            // then ends after one page.
            const bool feeder = job.feeder && caps.hasFeeder;
            // The resolution shown to the user is the one configure returns, which may differ from
            // the one asked for.
            const int used = session.configure(
                {feeder, chooseResolution(job.requested, caps.resolutions), job.colour});
            std::error_code ec;
            if (!std::filesystem::is_directory(job.folder, ec) &&
                !dirs::ensureFolder(job.folder, std::filesystem::perms(0755)))
                throw scanner::Error("Couldn\u2019t create the folder \u201c" +
                                     job.folder.string() + "\u201d.");
            post([used](ScannerModel& m) {
                m.setStatus(QStringLiteral("Scanning at %1 dpi\u2026").arg(used));
            });
            try {
                // The flatbed gives one page; a feeder goes on until it is empty.
                while (auto written = scanPage(session, job.folder, job.documentName, job.stop)) {
                    // The path is copied into the call, since written is replaced by the next page
                    // before the main thread may get to it.
                    post([page = *written](ScannerModel& m) { m.pageArrived(page); });
                    if (!feeder) break;
                }
            } catch (...) {
                // The batch is ended on failure too, because the session stays in the state for
                // the next scan. The error then goes on to the outer handler, which reports it
                // through finish.
                session.endBatch();
                throw;
            }
            session.endBatch();
            post([](ScannerModel& m) { m.finish(std::nullopt); });
        } catch (const std::exception& e) {
            const QString message = fromUtf8(headless::failureMessage(e));
            post([message](ScannerModel& m) { m.finish(message); });
        }
    });
}

void ScannerModel::pageArrived(const Path& page) {
    pages_.push_back(page);
    setStatus(QStringLiteral("Scanned page %1\u2026").arg(pages_.size()));
}

void ScannerModel::finish(const std::optional<QString>& error) {
    busy_ = false;
    if (error) {
        // The pages already written stay in Downloads, outside lastOutput.
        setStatus(*error);
        return;
    }
    // Happens when the first call to scanPage already returned nothing, as with an empty feeder.
    if (pages_.empty()) {
        setStatus(QStringLiteral("Scan finished but produced no pages."));
        return;
    }
    // Any format id other than "png" leads to a PDF.
    if (format_ == "png") {
        lastOutput_ = pages_;
        setStatus(pages_.size() == 1 ? QStringLiteral("Saved ") + fileName(pages_.front())
                                     : QStringLiteral("Saved %1 pages").arg(pages_.size()));
        return;
    }
    makePdf();
}

void ScannerModel::makePdf() {
    // finish has just cleared this without calling onChange, so setting it again before the status
    // keeps the window from seeing an idle moment in between.
    busy_ = true;
    setStatus(QStringLiteral("Making PDF\u2026"));
    headless::Request request = headless::Request::fromCommand("img2pdf.fit");
    request.files = pages_;
    // Copied, as are the request and the perform function, so the thread doesn't read members that
    // the main thread may change.
    const std::vector<Path> pages = pages_;
    auto perform = sinks_.perform;
    QPointer<ScannerModel> self(this);
    pdf_ = RunThread([self, request, pages, perform](std::stop_token) {
        std::optional<QString> error;
        std::vector<Path> files;
        try {
            // Without a perform function there is neither a file nor an error, and the outcome is
            // the last branch below.
            if (perform) {
                auto run = perform(request);
                if (run.result.kind() == ToolResult::Kind::files) files = run.result.files();
            }
        } catch (const std::exception& e) {
            error = fromUtf8(headless::failureMessage(e));
        }
        onMain([self, error, files, pages] {
            if (!self) return;
            ScannerModel& m = *self;
            m.busy_ = false;
            std::error_code ec;
            if (error) {
                // When no PDF comes out, the PNG pages become the result and stay where they are,
                // so the scan isn't lost.
                m.lastOutput_ = pages;
                m.setStatus(*error);
            } else if (!files.empty() && std::filesystem::is_regular_file(files.front(), ec)) {
                // Only once the PDF is there: the pages are the scan until then.
                for (const Path& page : pages)
                    QFile::moveToTrash(QString::fromStdString(page.string()));
                m.lastOutput_ = files;
                m.setStatus(QStringLiteral("Saved ") + fileName(files.front()));
            } else {
                m.lastOutput_ = pages;
                m.setStatus(QStringLiteral("Couldn\u2019t make the PDF."));
            }
        });
    });
}

}  // namespace quorvant::app
