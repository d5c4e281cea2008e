// Links, launch arguments, opened items and the toolbox hand-offs, in process, against a
// recording toolbox; requests run through the real catalogue on a worker.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AppTestSupport.hpp"
#include "PaletteTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/links/LaunchWindows.hpp"
#include "app/links/Links.hpp"
#include "app/links/RequestRunner.hpp"
#include "app/links/ServicesBus.hpp"
#include "app/links/ToolboxOpener.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/Headless.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::FakeClipboard;
using quorvant::testing::ScratchDir;
using quorvant::testing::SessionBus;

// Every call the toolbox got, written as one line each.
class RecordingToolbox : public ToolboxOpener {
  public:
    void show() override { calls.push_back("show"); }
    void open(const std::string& tool, const std::optional<std::string>& input,
              const std::vector<Path>& files) override {
        // A missing input is written as "-" and an empty one as nothing, so "[-]" and "[]" tell
        // the two apart. Some expectations below depend on that difference.
        std::string line = "open " + tool + " [" + input.value_or("-") + "]";
        for (const auto& f : files) line += " " + f.string();
        calls.push_back(line);
    }
    void showDrop(const std::vector<Path>& files) override {
        std::string line = "drop";
        for (const auto& f : files) line += " " + f.string();
        calls.push_back(line);
    }
    void prepareText(const std::string& input) override { calls.push_back("text " + input); }
    std::vector<std::string> calls;
};

// Joins a real Links and RequestRunner to recording ends. The callbacks capture this, so a Harness
// must stay where it was built and not be moved.
struct Harness {
    Harness() {
        ensureApp();
        clipboard = std::make_shared<FakeClipboard>();
        // With .perform left empty the runner uses its own way of running, the real catalogue, so
        // these tests see genuine results. Tests that need a made-up result build a runner of
        // their own.
        runner = std::make_unique<RequestRunner>(
            RunnerSinks{.clipboard = clipboard,
                        .toast = [this](const QString& m) { toasts << m; },
                        .reveal = [this](const std::vector<Path>& f) { revealed = f; },
                        .perform = {}});
        links = std::make_unique<Links>(LinkSinks{
            .toolbox = &toolbox,
            .runner = runner.get(),
            .clipboard = clipboard,
            .showPalette = [this] { toolbox.calls.push_back("palette"); },
            .toast = [this](const QString& m) { toasts << m; },
            .openWindow =
                [this](AppBridge::Window w, const std::string& mode, const std::vector<Path>& f) {
                    // Windows are recorded in the same list as toolbox calls, which lets a test
                    // check the order between the two.
                    std::string line =
                        "window " + std::string(links::launchWindow(w)->name) + " [" + mode + "]";
                    for (const auto& p : f) line += " " + p.string();
                    toolbox.calls.push_back(line);
                    return false;
                }});
    }
    // Waits for the toast of a run started by a link.
    bool waitForToast() {
        // Results come back from a worker, so the event loop has to keep turning while waiting. A
        // toast already present ends the wait at once, so clear the list before waiting for a
        // second one. The limit is 20 seconds.
        return QTest::qWaitFor([this] { return !toasts.isEmpty(); }, 20000);
    }
    // The order of these members matters. Links and the runner refer to what is declared above
    // them, and members are destroyed in reverse, so the users go before the things they use.
    RecordingToolbox toolbox;
    std::shared_ptr<FakeClipboard> clipboard;
    std::unique_ptr<RequestRunner> runner;
    std::unique_ptr<Links> links;
    QStringList toasts;
    std::vector<Path> revealed;
};

TEST(LinksTest, ARunLinkPutsTheResultOnTheClipboard) {
    for (const char* link :
         {"quorvant://run?tool=case.upper&text=hello", "quorvant:case.upper?text=hello",
          "quorvant:///case.upper?text=hello"}) {
        // Each link gets a fresh harness, so a toast or clipboard text left by the previous
        // spelling can't satisfy the checks.
        Harness h;
        h.links->handleLink(QString::fromUtf8(link));
        ASSERT_TRUE(h.waitForToast()) << link;
        // Comparing the whole list also shows that there was exactly one toast.
        EXPECT_EQ(h.toasts, QStringList{"Copied result"}) << link;
        EXPECT_EQ(h.clipboard->text(), "HELLO") << link;
        EXPECT_TRUE(h.toolbox.calls.empty());
    }
}

TEST(LinksTest, ARunLinkWithoutTextWorksOnTheClipboard) {
    Harness h;
    // This text is the input, since the link carries none. The result then replaces it on the same
    // clipboard.
    h.clipboard->set("from the clipboard");
    h.links->handleLink("quorvant://run?tool=case.upper");
    ASSERT_TRUE(h.waitForToast());
    EXPECT_EQ(h.toasts, QStringList{"Copied result"});
    EXPECT_EQ(h.clipboard->text(), "FROM THE CLIPBOARD");
}

TEST(LinksTest, UnknownLinksAndFailuresAreToastsAndLeaveTheClipboard) {
    Harness h;
    h.clipboard->set("kept");
    h.links->handleLink("quorvant://run?tool=case upper");
    // The bare space makes the link unreadable, so it is refused at once, before any worker is
    // involved, and no waiting is needed. The toast quotes the link as it came.
    EXPECT_EQ(h.toasts, QStringList{"Unknown link: quorvant://run?tool=case upper"});
    // waitForToast() would return immediately on the old toast, so the list is emptied first.
    h.toasts.clear();
    // This link is well formed and fails later, when the run can't find the tool. Hence the wait.
    h.links->handleLink("quorvant://run?tool=nosuchtool&text=x");
    ASSERT_TRUE(h.waitForToast());
    ASSERT_EQ(h.toasts.size(), 1);
    EXPECT_NE(h.toasts[0], "Copied result");
    EXPECT_EQ(h.clipboard->text(), "kept");
    // Comparing the text alone would miss a write of the same text. The counter leaves out the
    // test's own set(), so zero means the program wrote nothing.
    EXPECT_EQ(h.clipboard->writes, 0);
}

// A click on a web page must not read or write the user's files or destroy data: such links open
// for the user, filled in, and nothing runs.
TEST(LinksTest, LinksThatTouchFilesOrDestroyDataOpenInsteadOfRunning) {
    ScratchDir dir;
    const auto notes = dir.write("notes.txt", "hello");
    const auto out = dir / "out";
    // The folder has to exist beforehand, because the test later proves that it is still empty.
    std::filesystem::create_directories(out);
    const std::string file = "file=" + notes.string();
    // Each call is the single line RecordingToolbox must end up with. The mode is dropped, so
    // case.upper opens case. The output folder is not passed on, since open() has no place for it.
    // An unknown tool becomes an empty id, which leaves two spaces after "open", and its files are
    // kept.
    const struct {
        std::string link;
        std::string call;
    } cases[] = {
        {"quorvant://run?tool=case.upper&" + file, "open case [-] " + notes.string()},
        {"quorvant://run?tool=case.upper&text=hi&out=" + out.string(), "open case [hi]"},
        {"quorvant://run?tool=pdfedit&" + file + "&out=" + out.string(),
         "open pdfedit [-] " + notes.string()},
        {"quorvant://run?tool=clipboard.clear", "open clipboard [-]"},
        // The clipboard history, older entries and secrets among them, is not handed to the live
        // clipboard unasked.
        {"quorvant://run/clipboard.list", "open clipboard [-]"},
        {"quorvant://run?tool=nosuch.thing&" + file, "open  [-] " + notes.string()},
    };
    for (const auto& c : cases) {
        Harness h;
        h.clipboard->set("kept");
        h.links->handleLink(QString::fromStdString(c.link));
        // Whatever a run would have done has had its time.
        QTest::qWait(200);
        // The list must hold this one line and nothing more, so opening twice would fail too.
        EXPECT_EQ(h.toolbox.calls, std::vector<std::string>{c.call}) << c.link;
        EXPECT_TRUE(h.toasts.isEmpty()) << c.link;
        EXPECT_EQ(h.clipboard->writes, 0) << c.link;
        // The folder is shared by all the rows, so a file written by any of them shows up here.
        EXPECT_TRUE(std::filesystem::is_empty(out)) << c.link;
    }
    // The mode named decides: what deletes, moves the person's files or hands out what the
    // program keeps, by either way in; a link asks too for whatever names files.
    for (const auto way : {Links::WayIn::link, Links::WayIn::bus}) {
        // A bare tool id can need the user as well: "clipboard" asks just as its listing and
        // clearing modes do.
        for (const char* asks :
             {"clipboard.list", "clipboard.clear", "clipboard", "duplicates.trash",
              "uninstall.remove", "system.trash", "rename.apply"})
            EXPECT_TRUE(Links::needsTheUser(headless::Request::fromCommand(asks), way)) << asks;
        // The decision is made per mode and not per tool. rename.preview and plain duplicates run,
        // while rename.apply and duplicates.trash above ask first.
        for (const char* runs : {"case.upper", "rename.preview", "duplicates", "system.lock"})
            EXPECT_FALSE(Links::needsTheUser(headless::Request::fromCommand(runs), way)) << runs;
    }
    // The same harmless request differs only by way in. Naming a file makes a link ask, since a
    // web page can offer links, but a program on the bus may have the file read directly.
    headless::Request named = headless::Request::fromCommand("filehash");
    named.files = {notes};
    EXPECT_TRUE(Links::needsTheUser(named, Links::WayIn::link));
    EXPECT_FALSE(Links::needsTheUser(named, Links::WayIn::bus));
}

TEST(LinksTest, HostsOpenThePaletteOrTheToolbox) {
    // Percent escapes are decoded, and of two text values the first counts. An unknown tool just
    // shows the toolbox and its text is dropped. The scheme may be written in capitals.
    const struct {
        const char* link;
        std::vector<std::string> calls;
    } cases[] = {
        // The mode is not applied: the tool is selected with the text.
        {"quorvant://open?tool=case.upper&text=Hi", {"open case [Hi]"}},
        {"quorvant://open?tool=case&text=a%20b&text=second", {"open case [a b]"}},
        {"quorvant://open?tool=nosuchtool&text=Hi", {"show"}},
        {"quorvant://open", {"show"}},
        {"quorvant://palette", {"palette"}},
        {"QUORVANT://palette", {"palette"}},
        {"quorvant://automation", {}},
    };
    for (const auto& c : cases) {
        Harness h;
        h.links->handleLink(QString::fromUtf8(c.link));
        // Opening happens inside handleLink() itself, so the calls can be compared without
        // waiting.
        EXPECT_EQ(h.toolbox.calls, c.calls) << c.link;
        EXPECT_TRUE(h.toasts.isEmpty()) << c.link;
    }
    // Host names are exact: in capitals it is no host of ours, and the link is read as a request.
    Harness h;
    // Read as a request, the name matches no tool. The run fails and reports that in a toast, and
    // the palette stays closed.
    h.links->handleLink("quorvant://PALETTE");
    ASSERT_TRUE(h.waitForToast());
    EXPECT_TRUE(h.toolbox.calls.empty());
    EXPECT_NE(h.toasts[0], "Copied result");
}

TEST(LinksTest, LaunchArgumentsActInTheirOrder) {
    // Calls follow the program's own order and not simply that of the arguments. "--annotate
    // --toolbox" shows the toolbox before the window, and "--palette --toolbox --palette" opens
    // the palette once, at the end. "--drop" takes the paths up to the next flag, and still counts
    // when there are none.
    const struct {
        QStringList args;
        std::vector<std::string> calls;
    } cases[] = {
        {{"--drop", "/a", "/b", "--toolbox"}, {"drop /a /b", "show"}},
        {{"--drop"}, {"drop"}},
        {{"--annotate", "--toolbox"}, {"show", "window annotate []"}},
        {{"--pdfedit", "/x.pdf", "--shelf"}, {"window pdfEditor [] /x.pdf", "window shelf []"}},
        // Each window's flag takes its file, which is then no opened item of its own.
        {{"--shelf", "/s.txt"}, {"window shelf [] /s.txt"}},
        {{"--recorder", "--calendar", "/c.ics"},
         {"window recorder []", "window calendar [] /c.ics"}},
        {{"--tool", "case", "--input", "hi"}, {"open case [hi]"}},
        {{"--input", "hi", "--tool", "case"}, {"open case [hi]"}},
        // Without --input (or with it last) the clipboard's text is the input.
        {{"--tool", "case"}, {"open case [on the clipboard]"}},
        {{"--tool", "case", "--input"}, {"open case [on the clipboard]"}},
        {{"--tool", "nosuchtool", "--input", "hi"}, {}},
        {{"--tool"}, {}},
        {{"--palette", "--toolbox", "--palette"}, {"show", "palette"}},
        {{"--clipboard", "--scan", "--automation", "--permissions"}, {}},
        // Opened items: files together in order, links handled, web links and other schemes
        // left alone.
        {{"/home/u/a.txt", "https://example.org/", "mailto:x@example.org", "file:///tmp/b%20c.png",
          "quorvant://palette"},
         {"palette", "drop /home/u/a.txt /tmp/b c.png"}},
        {{"--tool", "case", "--input", "/not/a/file"}, {"open case [/not/a/file]"}},
    };
    for (const auto& c : cases) {
        Harness h;
        // A recognisable text on the clipboard shows which rows fell back to it because no input
        // was given.
        h.clipboard->set("on the clipboard");
        h.links->handleArguments(c.args);
        EXPECT_EQ(h.toolbox.calls, c.calls) << c.args.join(' ').toStdString();
    }
}

TEST(LinksTest, TheClipboardFlagShowsTheClipboardPanel) {
    Harness h;
    int shown = 0;
    // The harness sets no showClipboard, so the flag does nothing in the table above. This second
    // Links has one, and shares the harness's toolbox and runner.
    Links links(LinkSinks{.toolbox = &h.toolbox,
                          .runner = h.runner.get(),
                          .clipboard = h.clipboard,
                          .showClipboard = [&shown] { ++shown; }});
    links.handleArguments({QStringLiteral("--clipboard")});
    EXPECT_EQ(shown, 1);
    // Not an opened item either.
    EXPECT_TRUE(h.toolbox.calls.empty());
}

TEST(LinksTest, HandOffsFillTheToolbox) {
    Harness h;
    // Text alone names no tool, so it is laid ready and the palette opens for the user to choose
    // one.
    h.links->openInToolbox(std::string("only text"), std::nullopt);
    // As soon as there are files the toolbox opens directly with an empty tool id, and the text
    // goes along as its input.
    h.links->openInToolbox(std::string("text"), std::vector<Path>{"/a", "/b"});
    // An empty list of files counts the same as no list: with no text either, the toolbox is
    // merely shown.
    h.links->openInToolbox(std::nullopt, std::vector<Path>{});
    h.links->openInToolbox(std::nullopt, std::nullopt);
    h.links->handOffFiles({"/c"});
    EXPECT_EQ(h.toolbox.calls,
              (std::vector<std::string>{"text only text", "palette", "open  [text] /a /b", "show",
                                        "show", "drop /c"}));
}

// Stands for the tool whose result the runner delivers; its run is stated by each case.
class StubTool : public Tool {
  public:
    StubTool()
        : Tool(ToolDeclaration{.id = "writer", .title = "Writer", .modes = {{"go", "Go"}}}) {}
    ToolResult perform(const ToolInput&, const std::string&, const Params&,
                       const ToolContext&) const override {
        // The runners below get their results from a .perform callback, so this empty result is
        // not what the checks look at.
        return ToolResult::makeFiles({});
    }
};

TEST(LinksTest, TheRunnerAnnouncesFilesAndImages) {
    ScratchDir dir;
    const auto a = dir.write("a.txt"), b = dir.write("b.txt");
    // One file is announced by its name, any other number by its count, zero included. Revealing
    // happens only when the run asks for it, and does not change the toast.
    const struct {
        std::vector<Path> files;
        QString toast;
        bool reveal;
        std::vector<Path> revealed;
    } cases[] = {
        {{a, b}, "Saved 2 files", true, {a, b}},
        {{a}, "Saved a.txt", true, {a}},
        {{a}, "Saved a.txt", false, {}},
        {{}, "Saved 0 files", true, {}},
    };
    // The results hold a plain pointer to this tool, so it is declared outside the loop and
    // outlives every run.
    const StubTool tool;
    for (const auto& c : cases) {
        Harness h;
        // This runner takes the place of the harness's own, which stays idle. The harness just
        // supplies the clipboard and the lists to record in.
        RequestRunner runner(
            RunnerSinks{.clipboard = h.clipboard,
                        .toast = [&h](const QString& m) { h.toasts << m; },
                        .reveal = [&h](const std::vector<Path>& f) { h.revealed = f; },
                        .perform =
                            [&](const headless::Request&) {
                                return headless::RunResult{ToolResult::makeFiles(c.files), &tool};
                            }});
        // An empty optional means that no answer has come yet, which a plain bool could not tell
        // from a failed run.
        std::optional<bool> delivered;
        // The two flags are whether to reveal the files and whether to stay quiet about success.
        runner.run(headless::Request::fromCommand("writer"), c.reveal, false,
                   [&](bool ok) { delivered = ok; });
        // The callbacks refer to locals of this loop, so the run must be over before the next
        // round begins.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 20000));
        EXPECT_TRUE(*delivered);
        EXPECT_EQ(h.toasts, QStringList{c.toast});
        EXPECT_EQ(h.revealed, c.revealed);
        EXPECT_EQ(h.clipboard->writes, 0);
    }

    // An image is saved, never over a file already there, and copied.
    Harness h;
    // Eight bytes will do, because they are compared as they stand at the end and need not form a
    // complete image.
    const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::filesystem::create_directories(dir / "out");
    // This takes the file name the run would like to use, which forces it to pick another.
    dir.write("out/writer.png", "already here");
    RequestRunner runner(
        RunnerSinks{.clipboard = h.clipboard,
                    .toast = [&h](const QString& m) { h.toasts << m; },
                    .reveal = {},
                    .perform =
                        [&](const headless::Request&) {
                            return headless::RunResult{ToolResult::makeImage(png), &tool};
                        }});
    headless::Request request = headless::Request::fromCommand("writer");
    request.outputDirectory = dir / "out";
    bool done = false;
    // Revealing is asked for although the sink above is empty, so the runner has to cope with a
    // callback that isn't set.
    runner.run(request, true, false, [&](bool) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    ASSERT_EQ(h.toasts.size(), 1);
    // Only the start of the toast is fixed, since the test leaves open how the free name is
    // formed. The next check rules out the name that was taken.
    EXPECT_TRUE(h.toasts[0].startsWith(QStringLiteral("Copied image \u00B7 saved writer")))
        << h.toasts[0].toStdString();
    EXPECT_NE(h.toasts[0], QStringLiteral("Copied image \u00B7 saved writer.png"));
    EXPECT_EQ(h.clipboard->image, png);
    // The toast alone wouldn't prove it, so the old file is read back to show that its content
    // survived.
    std::ifstream kept(dir / "out/writer.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "already here");
}

TEST(LinksTest, QuietRunsOnlyReportFailures) {
    Harness h;
    std::optional<bool> delivered;
    // The last flag makes the run quiet. Success then reaches the callback alone, while the
    // failure further down still raises a toast.
    h.runner->run(headless::Request::fromCommand("case.upper"), true, true,
                  [&](bool ok) { delivered = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 20000));
    EXPECT_TRUE(*delivered);
    EXPECT_TRUE(h.toasts.isEmpty());
    // Without the reset the next wait would end at once on the first run's answer.
    delivered.reset();
    h.runner->run(headless::Request::fromCommand("nosuchtool"), true, true,
                  [&](bool ok) { delivered = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.has_value(); }, 20000));
    EXPECT_FALSE(*delivered);
    EXPECT_EQ(h.toasts.size(), 1);
}

// Each method of the interface with its arguments' types and directions, from introspection XML.
std::map<std::string, std::vector<std::string>> methodsOf(const QString& xml) {
    std::map<std::string, std::vector<std::string>> methods;
    QXmlStreamReader reader(xml);
    // A bus object also describes standard interfaces, such as the one for introspection. Methods
    // count only while the reader is inside ours.
    bool ours = false;
    std::string method;
    // atEnd() also becomes true on a parse error, so malformed XML ends the loop with what was
    // read up to there.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"interface") {
            ours = reader.attributes().value("name") == QLatin1String(ServicesBus::kInterface);
        } else if (ours && reader.isStartElement() && reader.name() == u"method") {
            method = reader.attributes().value("name").toString().toStdString();
            // Indexing creates the entry, so a method without arguments is still listed.
            methods[method];
        } else if (ours && reader.isStartElement() && reader.name() == u"arg") {
            const auto direction = reader.attributes().value("direction").toString();
            // Each argument is kept as its type and direction, such as "s in". D-Bus treats a
            // method argument with no stated direction as an input, so that is filled in to make
            // both descriptions comparable.
            methods[method].push_back((reader.attributes().value("type").toString() + " " +
                                       (direction.isEmpty() ? QStringLiteral("in") : direction))
                                          .toStdString());
        } else if (reader.isEndElement() && reader.name() == u"interface") {
            ours = false;
        }
    }
    // Inputs in their order, then outputs in theirs, however the description interleaves them.
    for (auto& [_, args] : methods) {
        // The partition must be stable, because argument order is part of a method's signature.
        // For example "s in, b out, as in" becomes "s in, as in, b out".
        std::stable_partition(args.begin(), args.end(),
                              [](const std::string& a) { return a.ends_with(" in"); });
    }
    return methods;
}

TEST(LinksTest, TheServicesAnswerOnTheSessionBus) {
    ScratchDir dir;
    // A bus of the test's own keeps the published name away from the user's real session.
    SessionBus bus(dir.path());
    ASSERT_TRUE(bus.running());
    Harness h;
    const QString address = QString::fromStdString(bus.address());
    // Two connections to one bus play the two programs: the first offers the services and the
    // second calls them.
    QDBusConnection server = QDBusConnection::connectToBus(address, "quorvant-services");
    QDBusConnection client = QDBusConnection::connectToBus(address, "quorvant-services-client");
    {
        // The inner block makes the services go away before the connections are closed below.
        ServicesBus services(*h.links, *h.runner);
        ASSERT_TRUE(services.publish(server));
        // The name is ours alone: a second program can't take it over.
        ServicesBus second(*h.links, *h.runner);
        EXPECT_FALSE(second.publish(client));

        // Asked without blocking: the object answers on this same thread.
        const auto call = [&](const QString& method, const QVariantList& args) {
            QDBusMessage m = QDBusMessage::createMethodCall(
                ServicesBus::kService, ServicesBus::kPath, ServicesBus::kInterface, method);
            m.setArguments(args);
            // The call gives up after 20 seconds and the wait after 25, so an unanswered call ends
            // as an error reply and not as a pending one.
            QDBusPendingCall pending = client.asyncCall(m, 20000);
            // An ASSERT would not compile here, since it returns nothing and this lambda returns a
            // message.
            EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, 25000));
            return pending.reply();
        };
        const struct {
            QString command, text;
            bool ok;
            QString answer;
        } runs[] = {
            {"case.upper", "hi", true, "HI"},
            // A bare tool id runs the tool's first mode.
            {"case", "Hi There", true, "hi there"},
            {"pdfedit", "x", false, "Not a text tool."},
            {"nosuchtool", "x", false, "Not a text tool."},
            {"case.nosuchmode", "x", false, ""},
        };
        for (const auto& r : runs) {
            const QDBusMessage reply = call("RunText", {r.command, r.text});
            if (r.ok) {
                ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << r.command.toStdString();
                EXPECT_EQ(reply.arguments().value(0).toString(), r.answer);
            } else {
                ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << r.command.toStdString();
                // An empty answer in the table means that the wording is left open. The error must
                // still say something.
                if (!r.answer.isEmpty()) {
                    EXPECT_EQ(reply.errorMessage(), r.answer);
                }
                EXPECT_FALSE(reply.errorMessage().isEmpty());
            }
        }
        // RunText answers its caller alone: no toast and no clipboard write, even for the runs
        // that failed.
        EXPECT_TRUE(h.toasts.isEmpty());
        EXPECT_EQ(h.clipboard->writes, 0);

        call("OpenText", {QStringLiteral("some text")});
        // The file URL is decoded to a path and the relative path is dropped, as the expected call
        // shows. The empty list in the next call merely shows the toolbox.
        call("OpenFiles", {QStringList{"/a.pdf", "file:///b%20c.pdf", "relative.pdf"}});
        call("OpenFiles", {QStringList{}});
        EXPECT_EQ(h.toolbox.calls, (std::vector<std::string>{"text some text", "palette",
                                                             "open  [-] /a.pdf /b c.pdf", "show"}));
        // RunFiles reports through a toast instead of its reply, so the outcome has to be waited
        // for.
        call("RunFiles", {QStringLiteral("nosuchtool"), QStringList{"/a.pdf"}});
        ASSERT_TRUE(h.waitForToast());
        EXPECT_NE(h.toasts[0], "Copied result");

        // Another program of the session gets no more than a link: what deletes, moves the
        // person's files or hands out the clipboard history opens in the toolbox for the person
        // to run, and nothing is touched meanwhile. The Trash is the test's own.
        const quorvant::testing::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
        // These two have the same content, so a run of duplicates.trash would really have
        // something to delete.
        const auto original = dir.write("dup.txt", "same");
        const auto copy = dir.write("dup copy.txt", "same");
        const auto named = dir.write("named.txt", "a name");
        h.toolbox.calls.clear();
        h.toasts.clear();
        const struct {
            QString command;
            QStringList paths;
            std::string call;
        } asks[] = {
            {"duplicates.trash",
             {QString::fromStdString(original.string()), QString::fromStdString(copy.string())},
             "open duplicates [-] " + original.string() + " " + copy.string()},
            {"rename.apply",
             {QString::fromStdString(named.string())},
             "open rename [-] " + named.string()},
            {"clipboard.list", {}, "open clipboard [-]"},
        };
        for (const auto& a : asks) {
            h.toolbox.calls.clear();
            // The toolbox is called before the reply is sent, so the list can be compared as soon
            // as call() returns.
            call("RunFiles", {a.command, a.paths});
            EXPECT_EQ(h.toolbox.calls, std::vector<std::string>{a.call}) << a.command.toStdString();
        }
        h.toolbox.calls.clear();
        const QDBusMessage refused = call("RunText", {QStringLiteral("clipboard.list"), QString()});
        EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
        // The caller did pass a text, though an empty one, so this reads "[]" where RunFiles gave
        // "[-]".
        EXPECT_EQ(h.toolbox.calls, std::vector<std::string>{"open clipboard []"});
        // Whatever a run would have done has had its time.
        QTest::qWait(300);
        EXPECT_TRUE(h.toasts.isEmpty()) << h.toasts.join(" | ").toStdString();
        EXPECT_EQ(h.clipboard->writes, 0);
        for (const auto& kept : {original, copy, named})
            EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
        // Not even the folder may be there: its presence would mean that something had begun to
        // move files.
        EXPECT_FALSE(std::filesystem::exists(dir / "data" / "Trash"));
        // What only reads them still runs at once.
        call("RunFiles",
             {QStringLiteral("filehash"), QStringList{QString::fromStdString(named.string())}});
        ASSERT_TRUE(h.waitForToast());
        EXPECT_EQ(h.toasts[0], "Copied result");

        // What the shipped interface description says is what the object offers.
        // Asked from another process, as a caller would.
        QProcess introspect;
        // The literal format prints the returned string without type names or quotes, which leaves
        // XML that methodsOf() can read.
        introspect.start("dbus-send", {"--bus=" + address, "--print-reply=literal",
                                       "--dest=" + QLatin1String(ServicesBus::kService),
                                       QLatin1String(ServicesBus::kPath),
                                       "org.freedesktop.DBus.Introspectable.Introspect"});
        // Waiting through the event loop is essential. The object lives on this thread, so a
        // blocking wait for the process would keep it from answering.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return introspect.state() == QProcess::NotRunning; }, 25000));
        const QString live = QString::fromUtf8(introspect.readAllStandardOutput());
        QFile shipped(QStringLiteral(QUORVANT_DATA_DIR "/org.quorvant.Quorvant.Services.xml"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        const auto declared = methodsOf(QString::fromUtf8(shipped.readAll()));
        // Two empty maps would be equal as well. The count proves that the shipped file was really
        // read and understood.
        EXPECT_EQ(declared.size(), 4u);
        EXPECT_EQ(methodsOf(live), declared) << live.toStdString();
    }
    // The connections are named and kept by Qt for the whole process, so they are closed
    // explicitly.
    QDBusConnection::disconnectFromBus("quorvant-services");
    QDBusConnection::disconnectFromBus("quorvant-services-client");
}

// "Open With Quorvant" offers exactly the file types some tool takes, and links of our scheme.
TEST(LinksTest, TheDesktopEntryOpensWhatTheToolsTake) {
    // The abstract kind "image" stands for the image files the image module reads (the formats
    // of src/platform/img); other abstract kinds ("item") name nothing a file manager matches.
    const std::set<std::string> images{"image/png",  "image/jpeg", "image/heic",
                                       "image/webp", "image/tiff", "image/gif",
                                       "image/bmp",  "image/jp2",  "image/vnd.microsoft.icon"};
    std::set<std::string> expected{"x-scheme-handler/quorvant"};
    // Web links too: the browser router stands in as the web browser.
    expected.insert({"x-scheme-handler/http", "x-scheme-handler/https"});
    bool takesImages = false;
    for (const Tool* tool : ToolRegistry::tools()) {
        for (const auto& type : tool->acceptedTypes()) {
            for (const auto& id : type.identifiers()) {
                // A slash marks a MIME type, which a desktop entry can list. Names without one,
                // such as "item", are left out.
                if (id.find('/') != std::string::npos) expected.insert(id);
                if (id == "image") {
                    takesImages = true;
                    expected.insert(images.begin(), images.end());
                }
            }
        }
    }
    // This makes sure that the image types above were expected because a tool asks for them.
    EXPECT_TRUE(takesImages);
    std::ifstream entry(QUORVANT_DATA_DIR "/quorvant.desktop");
    ASSERT_TRUE(entry);
    std::set<std::string> declared;
    std::string exec;
    for (std::string line; std::getline(entry, line);) {
        // The whole line is kept, key included, to be compared in full at the end.
        if (line.rfind("Exec=", 0) == 0) exec = line;
        if (line.rfind("MimeType=", 0) != 0) continue;
        // Nine is the length of "MimeType=".
        std::string list = line.substr(9);
        // Splits the list at its semicolons. For "a/b;c/d;" it takes 0 to 3, then 4 to 7, and
        // stops at 8, the size, so the closing semicolon adds no empty entry. Without one, the
        // last search finds nothing and the rest of the line is taken.
        for (std::size_t at = 0; at < list.size();) {
            const auto semi = list.find(';', at);
            declared.insert(list.substr(at, semi - at));
            at = semi == std::string::npos ? list.size() : semi + 1;
        }
    }
    // Equality works both ways: a type no tool takes fails just as a missing one does.
    EXPECT_EQ(declared, expected);
    // Several files or links at once, as URLs.
    EXPECT_EQ(exec, "Exec=quorvant %U");
}

}  // namespace
}  // namespace quorvant::app
