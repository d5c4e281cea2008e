// The document scanner: its choices as tables, page naming, and the model and window with their
// real widgets, offscreen, over SANE's "test" backend (a folder of the test's own holds the
// backend list) with a clock the test advances.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "AppTestSupport.hpp"
#include "ManualClock.hpp"
#include "TestSupport.hpp"
#include "app/AppDelegate.hpp"
#include "app/links/Links.hpp"
#include "app/scanner/PageFile.hpp"
#include "app/scanner/ScanChoices.hpp"
#include "app/scanner/ScannerModel.hpp"
#include "app/scanner/ScannerWindow.hpp"
#include "app/windows/BuiltInWindows.hpp"
#include "app/windows/WindowModules.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"

using namespace quorvant;
using namespace quorvant::app;
namespace fs = std::filesystem;

namespace {

// SANE unloads its backends when it exits; kept mapped, the leak checker can name the test
// backend in a leak report, so its known leak is matched by the suppressions.
[[maybe_unused]] const void* const pinnedTestBackend =
    ::dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);

// 2025-03-14 15:09:26 UTC.
constexpr double kMoment = 1741964966;

// Parsing and choosing are checked together. Text that is not wholly a number, or too large for an
// int, counts as 300, so "15a" is not read as 15. The nearest supported value then wins: for 300
// among 75, 150 and 600 the distances are 225, 150 and 300, which gives 150. An empty list leaves
// the request as it is.
TEST(ScanChoicesTest, ResolutionRequestedAndChosen) {
    struct Case {
        std::string text;
        std::vector<int> supported;
        int expected;
    };
    const std::vector<Case> cases{
        {"300", {100, 200, 400}, 200},  // a tie goes to the lower one
        {"300", {75, 150, 600}, 150},
        {"abc", {}, 300},
        {"abc", {100, 300, 1200}, 300},
        {"", {}, 300},
        {"15a", {}, 300},
        {"+150", {}, 150},
        {"99999999999", {}, 300},
        {"600", {75, 150, 600}, 600},
        {"1200", {75, 150, 600}, 600},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chooseResolution(requestedResolution(c.text), c.supported), c.expected)
            << "\"" << c.text << "\"";
    }
}

TEST(ScanChoicesTest, DocumentNameHoldsNoSlash) {
    struct Case {
        const char* locale;
        const char* expected;
    };
    // American and French dates are written with slashes, which come out as hyphens; the German
    // dots stay. The expected American name has the narrow no-break space U+202F before PM, so an
    // ordinary space would not match.
    const std::vector<Case> cases{
        {"en_US", "Scan 03-14-2025, 3:09:26\u202FPM"},
        {"de_DE", "Scan 14.03.2025, 15:09:26"},
        {"fr_FR", "Scan 14-03-2025 15:09:26"},
    };
    for (const auto& c : cases) {
        const std::string name = documentName(kMoment, c.locale, "UTC");
        EXPECT_EQ(name, c.expected) << c.locale;
        EXPECT_EQ(name.find('/'), std::string::npos) << c.locale;
    }
    // The slash becomes a hyphen, while the tab, the delete character and the control character
    // U+0085, written as the bytes C2 85, are dropped. The literal is split after \x85 because the
    // d that follows is a hexadecimal digit and would otherwise be read as part of the escape.
    EXPECT_EQ(fileNameSafe("a/b\tc\x7f\xc2\x85"
                           "d/"),
              "a-bcd-");
    // The second byte of é is above 0x7F too, so dropping control characters has to work on whole
    // code points and not on single bytes.
    EXPECT_EQ(fileNameSafe("caf\xc3\xa9"), "caf\xc3\xa9");
}

TEST(ScanChoicesTest, PagesTakeTheNextFreeNumber) {
    quorvant::testing::ScratchDir dir;
    dir.write("Doc 2.png", "kept");
    std::vector<std::string> names;
    // The first page finds "Doc.png" free. The second finds it taken, and "Doc 2.png" as well, so
    // it becomes 3, and the third becomes 4. The file that was there before must come through with
    // its content unchanged.
    for (int i = 0; i < 3; ++i) {
        const Path temp = dir.write(".temp" + std::to_string(i), "page" + std::to_string(i));
        names.push_back(placeNamed(temp, dir.path(), "Doc", "png").filename());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Doc.png", "Doc 3.png", "Doc 4.png"}));
    std::ifstream kept(dir / "Doc 2.png");
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "kept");
}

// Runs the event loop while it waits, because results reach the model through it. The long default
// allows for real scans by the backend. The condition is tested before the deadline, so one that
// comes true late still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 120000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    // With an error code the iterator of a folder that does not exist is simply at its end, so the
    // result is empty and nothing is thrown. Tests rely on this to ask about a Trash folder that
    // was never created.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename());
    return names;
}

// Returns -1 when the command cannot be started or prints no page count, so a PDF that cannot be
// read never passes for an empty one. The path is quoted because document names contain spaces,
// and the blank in the scan format matches however much padding follows "Pages:".
int pdfPages(const fs::path& pdf) {
    const std::string command = "pdfinfo '" + pdf.string() + "' 2>/dev/null";
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return -1;
    char line[512];
    int pages = -1;
    while (std::fgets(line, sizeof line, p))
        if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
    ::pclose(p);
    return pages;
}

// SANE keeps the configuration folder it read first for the life of the process, so every test
// shares one and writes its own backend list into it.
const fs::path& saneFolder() {
    // A static local is made on the first call and destroyed at process exit, so the folder
    // outlives every fixture that points SANE at it.
    static const quorvant::testing::ScratchDir folder;
    return folder.path();
}

// A home of the test's own: SANE's backend list, Downloads, and the Trash.
class ScannerFixture : public ::testing::Test {
  protected:
    // The environment is set in the initialisers, before a test can build a model that reads it.
    explicit ScannerFixture(const std::string& backends = "test\n")
        : sane_("SANE_CONFIG_DIR", saneFolder().string()),
          home_("HOME", dir_.path().string()),
          data_("XDG_DATA_HOME", (dir_ / "data").string()) {
        quorvant::testing::ensureApp();
        // Opening the file this way truncates it, so each test replaces the list the previous one
        // left in the shared folder.
        std::ofstream(saneFolder() / "dll.conf") << backends;
        // Only the data folder is made here. Downloads is left out, so a scan has to work when
        // that folder does not exist yet.
        fs::create_directories(dir_ / "data");
    }

    // perform_ is read at this moment, so a test that replaces it must do so before calling
    // sinks(). The downloads callback keeps a pointer to the fixture, which therefore has to
    // outlive the model. The fixed time makes file names predictable.
    ScannerSinks sinks() {
        return {.scheduler = clock_.scheduler(),
                .downloads = [this] { return downloads(); },
                .perform = perform_,
                .now = [] { return kMoment; }};
    }
    fs::path downloads() const { return dir_ / "Downloads"; }
    fs::path trash() const { return dir_ / "data" / "Trash" / "files"; }

    // Every status the model shows, in order, without repeats.
    void record(ScannerModel& model) {
        // The window may already listen here, so its callback is kept and called first; replacing
        // it outright would stop the view from following the model.
        auto previous = model.onChange;
        model.onChange = [this, &model, previous] {
            if (previous) previous();
            // onChange also reports changes that leave the status alone, so only a status
            // different from the last one is added.
            if (statuses_.empty() || statuses_.back() != model.status())
                statuses_.push_back(model.status());
        };
    }

    // looks() counts the finished searches, so this waits for the first one whether or not it
    // found anything. The helper returns void because ASSERT macros require it, and a failure
    // leaves only the helper, not the calling test.
    void discover(ScannerModel& model) {
        ASSERT_TRUE(waitUntil([&] { return model.looks() >= 1; }));
    }

    void scanAndWait(ScannerModel& model) {
        model.scan();
        // The model must be busy as soon as scan() returns. Otherwise the wait below would be over
        // at once and the test would look at results that do not exist yet.
        ASSERT_TRUE(model.busy());
        ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    }

    // Declared before the variables that take their paths from it: members are built in this order
    // and destroyed in reverse, so the folder is there for as long as the environment names it.
    quorvant::testing::ScratchDir dir_;
    quorvant::testing::ScopedEnv sane_, home_, data_;
    quorvant::testing::ManualClock clock_;
    // The program's own run, as the window table lends it.
    std::function<headless::RunResult(const headless::Request&)> perform_ =
        [](const headless::Request& request) { return headless::run(request); };
    std::vector<QString> statuses_;
};

TEST_F(ScannerFixture, FindsTheTestScannersAndScansOneGrayPage) {
    std::vector<Path> revealed;
    ScannerWindow window(sinks(),
                         [&revealed](const std::vector<Path>& files) { revealed = files; });
    ScannerModel& model = window.model();
    EXPECT_EQ(model.status(), QStringLiteral("Looking for scanners\u2026"));
    window.show();
    EXPECT_TRUE(window.view()->searchingRow()->isVisible());
    EXPECT_FALSE(window.view()->scanButton()->isVisible());
    // Recording starts only now, after the searching status was set, so "Ready" is the first entry
    // in the expected list further down.
    record(model);
    discover(model);
    ASSERT_EQ(model.scanners().size(), 2u);
    EXPECT_EQ(model.scanners()[0].id, "test:0");
    EXPECT_EQ(model.scanners()[0].name, "Noname frontend-tester");
    EXPECT_TRUE(model.scanners()[0].hasFeeder);
    // Nothing was chosen by the test; the first scanner found is selected by itself.
    EXPECT_EQ(model.selected(), "test:0");
    EXPECT_EQ(model.status(), QStringLiteral("Ready"));
    EXPECT_FALSE(window.view()->searchingRow()->isVisible());
    EXPECT_TRUE(window.view()->scanButton()->isVisible());
    EXPECT_TRUE(window.view()->sourceRow()->isVisible());
    EXPECT_FALSE(window.view()->showButton()->isVisible());

    model.setSource("flatbed");
    model.setResolution("150");
    model.setColor("gray");
    model.setFormat("png");
    // The date is written the American way here: its slashes must not become folders.
    quorvant::testing::ScopedEnv locale("LC_ALL", "en_US.UTF-8");
    scanAndWait(model);
    // The locale was changed after the window was built, so this name only comes out if the date
    // is formatted when the scan is made.
    const std::string name = "Scan 03-14-2025, 3:09:26\u202FPM.png";
    EXPECT_EQ(namesIn(downloads()), std::set<std::string>{name});
    // 200 mm divided by 25.4 and multiplied by 150 is 1181.1, hence the 1181 pixels a side.
    const QImage page(QString::fromStdString((downloads() / name).string()));
    // The backend's whole area, 200 mm square, at 150 dpi.
    EXPECT_EQ(page.size(), QSize(1181, 1181));
    EXPECT_TRUE(page.isGrayscale());
    // The backend's picture is solid black.
    EXPECT_EQ(page.pixel(600, 600), qRgb(0, 0, 0));
    EXPECT_EQ(model.lastOutput(), std::vector<Path>{downloads() / name});
    EXPECT_EQ(
        statuses_,
        (std::vector<QString>{
            QStringLiteral("Ready"), QStringLiteral("Connecting to Noname frontend-tester\u2026"),
            QStringLiteral("Scanning at 150 dpi\u2026"), QStringLiteral("Scanned page 1\u2026"),
            QStringLiteral("Saved ") + QString::fromStdString(name)}));
    EXPECT_TRUE(window.view()->showButton()->isVisible());
    EXPECT_TRUE(window.view()->scanButton()->isEnabled());
    // The device stays open after the scan is done, though the model is no longer busy.
    EXPECT_EQ(model.open(), "test:0");
    window.view()->showButton()->click();
    EXPECT_EQ(revealed, model.lastOutput());
    // A model made after this one's module was unloaded takes back the choices and the scan.
    model.setSelected("test:1");
    ScannerModel later(sinks());
    // This model has never looked for scanners, so the selection and the last output can only have
    // come from the keepsake.
    later.restore(model.keepsake());
    EXPECT_EQ(later.lastOutput(), model.lastOutput());
    EXPECT_EQ(later.selected(), "test:1");
    EXPECT_EQ(later.source(), "flatbed");
    EXPECT_EQ(later.resolution(), "150");
    EXPECT_EQ(later.color(), "gray");
    EXPECT_EQ(later.format(), "png");
    fs::create_directories(QUORVANT_SCREENS_DIR);
    QCoreApplication::processEvents();
    // The picture is there to be looked at; whether it could be saved does not decide the test.
    window.window()->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/scanner-after-scan.png"));
}

TEST_F(ScannerFixture, FeederPagesBecomeOnePdfAndGoToTheTrash) {
    ScannerWindow window(sinks(), [](const std::vector<Path>&) {});
    ScannerModel& model = window.model();
    window.show();
    record(model);
    discover(model);
    // The format is left alone in this test, so the scan goes through the default, which ends in a
    // PDF.
    model.setSource("feeder");
    model.setResolution("150");
    model.setColor("gray");
    scanAndWait(model);
    // The backend's feeder holds ten sheets.
    ASSERT_EQ(model.lastOutput().size(), 1u) << model.status().toStdString();
    const Path pdf = model.lastOutput().front();
    EXPECT_EQ(pdf.filename(), documentName(kMoment) + "-images.pdf");
    EXPECT_EQ(pdfPages(pdf), 10);
    // Once the PDF exists it is the only file left in Downloads; the ten page images are found in
    // the Trash instead of being deleted.
    EXPECT_EQ(namesIn(downloads()), std::set<std::string>{pdf.filename()});
    EXPECT_EQ(namesIn(trash()).size(), 10u);
    EXPECT_EQ(model.status(), QStringLiteral("Saved ") + QString::fromStdString(pdf.filename()));
    // The order is Ready, Connecting, Scanning, ten pages and Making PDF. Page n therefore sits at
    // index n + 2, which puts page 10 at 12 and the PDF step at 13. The size is checked first so
    // that these indexes exist.
    ASSERT_GE(statuses_.size(), 14u);
    EXPECT_EQ(statuses_[2], QStringLiteral("Scanning at 150 dpi\u2026"));
    EXPECT_EQ(statuses_[12], QStringLiteral("Scanned page 10\u2026"));
    EXPECT_EQ(statuses_[13], QStringLiteral("Making PDF\u2026"));
    EXPECT_TRUE(window.view()->showButton()->isVisible());
}

TEST_F(ScannerFixture, PagesStayWhenNoPdfCameOut) {
    struct Case {
        const char* what;
        std::function<headless::RunResult(const headless::Request&)> perform;
        QString status;
    };
    // These are three ways for the PDF step to fail: it returns no file, names a file that does
    // not exist, or throws. The first two get the model's own wording, while the message of a
    // thrown error is shown as it is. In each case the scanned page must remain in Downloads and
    // count as the last output.
    const std::vector<Case> cases{
        {"no file",
         [](const headless::Request&) {
             return headless::RunResult{ToolResult::makeFiles({}), nullptr};
         },
         QStringLiteral("Couldn\u2019t make the PDF.")},
        {"a file that is not there",
         [](const headless::Request& r) {
             return headless::RunResult{
                 ToolResult::makeFiles({r.files.front().parent_path() / "gone.pdf"}), nullptr};
         },
         QStringLiteral("Couldn\u2019t make the PDF.")},
        {"a failure",
         [](const headless::Request&) -> headless::RunResult {
             throw ToolError::failed("Couldn\u2019t write the PDF.");
         },
         QStringLiteral("Couldn\u2019t write the PDF.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the page the previous case left behind, since the cases share one fixture and the
        // fixed time would give their pages the same name.
        fs::remove_all(downloads());
        perform_ = c.perform;
        ScannerModel model(sinks());
        // No window is involved here, so the test has to start the model itself.
        model.start();
        discover(model);
        model.setResolution("50");
        scanAndWait(model);
        EXPECT_EQ(model.status(), c.status);
        ASSERT_EQ(model.lastOutput().size(), 1u);
        EXPECT_TRUE(fs::exists(model.lastOutput().front()));
        EXPECT_EQ(model.lastOutput().front().parent_path(), downloads());
        EXPECT_TRUE(namesIn(trash()).empty());
    }
}

// Differs from its base only in the backend list it passes on, so that SANE does not offer the
// test scanners.
class NoScannerFixture : public ScannerFixture {
  protected:
    NoScannerFixture() : ScannerFixture("") {}
};

TEST_F(NoScannerFixture, SaysSoAfterSixSecondsWithoutAScanButton) {
    ScannerWindow window(sinks(), [](const std::vector<Path>&) {});
    window.show();
    // Named for itself in the window manager's lists, not after the program.
    EXPECT_EQ(window.window()->windowTitle(), QStringLiteral("Scanner"));
    // The first search is already over and has found nothing, yet the window goes on saying it is
    // looking. Only the six-second timer changes the text.
    discover(window.model());
    EXPECT_TRUE(window.model().scanners().empty());
    EXPECT_EQ(window.view()->statusText(), QStringLiteral("Looking for scanners\u2026"));
    EXPECT_TRUE(window.view()->spinner()->isVisible());
    bool sixSeconds = false;
    // Other timers may be waiting as well, so the list is searched for the 6000 ms one instead of
    // trusting its position.
    for (const auto& [ms, _] : clock_.pending) sixSeconds |= ms == 6000;
    EXPECT_TRUE(sixSeconds);
    clock_.fire();
    EXPECT_EQ(
        window.view()->statusText(),
        QStringLiteral("No scanners found. Turn one on, or check it\u2019s on this network."));
    EXPECT_TRUE(window.view()->searchingRow()->isVisible());
    // Nothing is said to be on its way any more.
    EXPECT_FALSE(window.view()->spinner()->isVisible());
    EXPECT_FALSE(window.view()->scanButton()->isVisible());
    fs::create_directories(QUORVANT_SCREENS_DIR);
    QCoreApplication::processEvents();
    window.window()->grab().save(QStringLiteral(QUORVANT_SCREENS_DIR "/scanner-none-found.png"));
    // The model's "Scan" does nothing without a scanner.
    window.model().scan();
    EXPECT_FALSE(window.model().busy());
}

// SANE's test backend, cancelled in the middle of a page, leaks its reader's buffer and can leave
// the process hanging at exit, so the window closes here once the scan is in.
TEST_F(ScannerFixture, ReturnWaitsForTheScanAndTheWindowOpensAgain) {
    ScannerWindow window(sinks(), [](const std::vector<Path>&) {});
    ScannerModel& model = window.model();
    window.show();
    discover(model);
    model.setSource("flatbed");
    model.setFormat("png");
    model.setResolution("150");
    // Calls scan() directly and not through scanAndWait, because the next checks must see the
    // window while the scan is still running.
    model.scan();
    EXPECT_FALSE(window.view()->scanButton()->isEnabled());
    EXPECT_TRUE(window.view()->progress()->isVisible());
    // Return is the "Scan" button's key: nothing while a scan is under way.
    model.setSelected("test:1");
    // The selection was moved to the other scanner just before, so a scan wrongly started by this
    // key would show up as a different open device.
    QTest::keyClick(window.view(), Qt::Key_Return);
    EXPECT_EQ(model.open(), "test:0");
    model.setSelected("test:0");
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    EXPECT_EQ(model.lastOutput().size(), 1u) << model.status().toStdString();
    // Closing ends the search and lets go of the device, but the scanners already found stay in
    // the list for the next time the window is shown.
    window.window()->close();
    EXPECT_FALSE(model.browsing());
    EXPECT_FALSE(model.open());
    EXPECT_EQ(model.scanners().size(), 2u);

    window.show();
    EXPECT_TRUE(model.browsing());
    EXPECT_TRUE(window.window()->isVisible());
    model.setSource("flatbed");
    model.setFormat("png");
    model.setResolution("50");
    model.setColor("bw");
    scanAndWait(model);
    ASSERT_EQ(model.lastOutput().size(), 1u) << model.status().toStdString();
    // Line art at one bit a pixel, black where SANE set the bit.
    const QImage page(QString::fromStdString(model.lastOutput().front().string()));
    EXPECT_EQ(page.depth(), 1);
    EXPECT_EQ(page.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(model.status(), QStringLiteral("Saved ") +
                                  QString::fromStdString(model.lastOutput().front().filename()));
}

TEST_F(ScannerFixture, SourceRowOnlyForAScannerWithAFeeder) {
    ScannerWindow window(sinks(), [](const std::vector<Path>&) {});
    window.show();
    ScannerModel& model = window.model();
    // The test reports the scanners itself, as id, name and whether there is a feeder, so it needs
    // no backend that offers one without a feeder.
    model.found({{"flat:0", "Flat One", false}, {"adf:0", "", true}});
    EXPECT_EQ(model.selected(), "flat:0");
    // The choice is accepted and kept although the selected scanner has no feeder and the row is
    // hidden. It takes effect again once a scanner with a feeder is selected, and switching back
    // does not reset it.
    model.setSource("feeder");
    EXPECT_FALSE(window.view()->sourceRow()->isVisible());
    model.setSelected("adf:0");
    EXPECT_TRUE(window.view()->sourceRow()->isVisible());
    EXPECT_EQ(window.view()->picker(QStringLiteral("Source"))->selection(),
              QStringLiteral("feeder"));
    EXPECT_EQ(design::Picker::currentTitle({{QStringLiteral("adf:0"), QStringLiteral("Scanner")}},
                                           QStringLiteral("adf:0")),
              QStringLiteral("Scanner"));
    model.setSelected("flat:0");
    EXPECT_FALSE(window.view()->sourceRow()->isVisible());
    EXPECT_EQ(model.source(), "feeder");
    // One of two scanners goes: the status stays; the last one going says so.
    model.found({{"adf:0", "", true}});
    EXPECT_EQ(model.status(), QStringLiteral("Ready"));
    // Losing the last known scanner is reported at once, unlike an empty first search, which waits
    // six seconds before it says so.
    model.found({});
    EXPECT_EQ(model.status(), QStringLiteral("No scanners found."));
}

TEST_F(ScannerFixture, OpensFromTheTrayTheFlagAndTheLink) {
    int shown = 0;
    // Only the scanner callback is supplied. The flag and the link must both end there, hence a
    // count of two.
    Links links(LinkSinks{.showScanner = [&shown] { ++shown; }});
    links.handleArguments({QStringLiteral("--scan")});
    links.handleLink(QStringLiteral("quorvant://scan"));
    EXPECT_EQ(shown, 2);

    // Set before the delegate is made, so any settings it reads or writes stay in the test's own
    // folder.
    quorvant::testing::ScopedEnv config("XDG_CONFIG_HOME", (dir_ / "config").string());
    // Registers the scanner's window table under its module name, which has to happen before the
    // delegate is asked to open that window.
    WindowModules::shared().provide(kAppScannerModule, quorvant_window_table_scanner());
    AppDelegate delegate;
    bool row = false;
    for (const auto& entry : delegate.menuEntries())
        row |= entry.action == "openScanner" && entry.title == QStringLiteral("Scan\u2026");
    EXPECT_TRUE(row);
    // The delegate builds the window on first use; until the action is performed there is nothing
    // to find.
    EXPECT_EQ(delegate.window(kAppScannerModule, "scanner"), nullptr);
    ASSERT_TRUE(delegate.perform("openScanner"));
    // The delegate does not know the concrete type. The cast holds because this module and id
    // stand for the scanner window provided above.
    auto* scanner = static_cast<ScannerWindow*>(delegate.window(kAppScannerModule, "scanner"));
    ASSERT_NE(scanner, nullptr);
    ASSERT_TRUE(scanner->window());
    EXPECT_TRUE(scanner->window()->isVisible());
    EXPECT_TRUE(scanner->model().browsing());
    discover(scanner->model());
    // Showing it again brings the same window forward.
    QWidget* first = scanner->window();
    delegate.perform("openScanner");
    EXPECT_EQ(delegate.window(kAppScannerModule, "scanner"), scanner);
    EXPECT_EQ(scanner->window(), first);
}

}  // namespace
