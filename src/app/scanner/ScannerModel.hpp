// The document scanner's whole flow on the GUI thread: finding scanners, the session with one,
// flatbed or feeder, the settings, the pages of a scan in Downloads, the PDF made of them, and a
// one-line status for every stage. Device work runs on the scanner's own worker thread and comes
// back here through onMain.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/RunThread.hpp"
#include "app/Scheduler.hpp"
#include "base/Path.hpp"
#include "core/headless/Runner.hpp"

namespace quorvant::app {

class ScannerWorker;

// A scanner as found: its device name stands in for an id.
struct ScannerDevice {
    std::string id;    // "test:0"
    std::string name;  // vendor and model; may be empty
    bool hasFeeder = false;
    bool operator==(const ScannerDevice&) const = default;
};

struct ScannerSinks {
    // The six-second check and the repeated look for scanners; the real clock when empty.
    Scheduler scheduler;
    // Where pages go; the user's Downloads folder when empty.
    std::function<Path()> downloads;
    // The PDF step, run on a worker: the program's run of the tool (the window module holds no
    // catalogue). Without one no PDF is made, and the pages stay.
    std::function<headless::RunResult(const headless::Request&)> perform;
    // Seconds since 1970 for the document's name; the clock when empty.
    std::function<double()> now;
};

class ScannerModel : public QObject {
  public:
    explicit ScannerModel(ScannerSinks sinks = {});
    ~ScannerModel() override;

    // How long after start() an empty list says so, and how often the list is asked again.
    static constexpr int kNoScannerCheckMs = 6000;
    static constexpr int kRepeatMs = 3000;
    static inline const QString kLooking = QStringLiteral("Looking for scanners\u2026");
    static inline const QString kNoScannersYet =
        QStringLiteral("No scanners found. Turn one on, or check it\u2019s on this network.");

    // Starts looking for scanners; nothing while it already looks.
    void start();
    // The window closed: the scan under way is stopped, the session closed, the looking ends.
    // Scanners, settings and the last output stay.
    void stop();
    // Scans with the current scanner and settings.
    void scan();

    // The entry of `scanners` whose id is `selected`, else the first; null when there is none.
    const ScannerDevice* current() const;

    const std::vector<ScannerDevice>& scanners() const { return scanners_; }
    const std::optional<std::string>& selected() const { return selected_; }
    const QString& status() const { return status_; }
    bool busy() const { return busy_; }
    const std::string& source() const { return source_; }
    const std::string& resolution() const { return resolution_; }
    const std::string& color() const { return color_; }
    const std::string& format() const { return format_; }
    const std::vector<Path>& lastOutput() const { return lastOutput_; }
    const std::optional<std::string>& open() const { return open_; }
    bool browsing() const { return browsing_; }
    // How many answers the look for scanners has had since the model was made.
    int looks() const { return looks_; }

    void setSelected(const std::string& id);
    void setSource(const std::string& id);
    void setResolution(const std::string& id);
    void setColor(const std::string& id);
    void setFormat(const std::string& id);

    // The settings, the selected scanner and the last output as text, one field a line, for a
    // model made later (in the next window process, perhaps); restore() takes it back.
    std::string keepsake() const;
    // Takes back what keepsake() gave; lines it doesn't know are passed over.
    void restore(const std::string& keepsake);

    // The answer of one look for scanners, in the backends' order: new ones are added (the
    // first becomes the selection when there is none), those gone are removed.
    void found(const std::vector<ScannerDevice>& devices);

    // Whether a look for scanners is under way on the SANE thread (it may take seconds).
    bool looking() const { return pendingLooks_ > 0; }

    // Called after every change of what the window shows.
    std::function<void()> onChange;
    // Called when the last look under way when the looking stopped has come back.
    std::function<void()> onSettled;

  private:
    void look();
    void setStatus(const QString& status);
    void pageArrived(const Path& page);
    void finish(const std::optional<QString>& error);
    void makePdf();
    void changed();

    ScannerSinks sinks_;
    std::vector<ScannerDevice> scanners_;
    std::optional<std::string> selected_;
    QString status_ = kLooking;
    bool busy_ = false;
    std::string source_ = "flatbed";
    std::string resolution_ = "300";
    std::string color_ = "color";
    std::string format_ = "pdf";
    std::vector<Path> lastOutput_;
    std::vector<Path> pages_;
    std::optional<std::string> open_;
    bool browsing_ = false;
    int generation_ = 0;  // one per start(), so a stopped look does not go on
    int looks_ = 0;
    int pendingLooks_ = 0;
    std::stop_source scanStop_;
    std::unique_ptr<ScannerWorker> worker_;
    RunThread pdf_;
};

}  // namespace quorvant::app
