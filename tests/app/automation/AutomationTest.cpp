// The text expander, its paste with the clipboard put back, and folder actions: driven by hand
// (typed key events, a clock the test advances) with a stand-in clipboard and real folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "AppTestSupport.hpp"
#include "app/automation/Expander.hpp"
#include "app/automation/FolderActions.hpp"
#include "core/catalog/ToolRegistry.hpp"

using namespace quorvant;
using namespace quorvant::app;
namespace fs = std::filesystem;

namespace {

// Work runs when the test moves time past its moment, in the order it falls due.
class TimedClock {
  public:
    Scheduler scheduler() {
        return [this](int ms, std::function<void()> work) {
            due_.emplace(now_ + ms, std::move(work));
        };
    }
    void advance(int ms) {
        const int until = now_ + ms;
        while (!due_.empty() && due_.begin()->first <= until) {
            auto node = due_.extract(due_.begin());
            now_ = node.key();
            node.mapped()();
        }
        now_ = until;
    }
    std::size_t pending() const { return due_.size(); }

  private:
    int now_ = 0;
    std::multimap<int, std::function<void()>> due_;
};

class Board : public Pasteboard {
  public:
    std::int64_t changeCount() const override { return count; }
    QStringList types() const override {
        QStringList out;
        for (const auto& [format, _] : items) out << format;
        return out;
    }
    std::optional<QString> text() const override {
        for (const auto& [format, data] : items)
            if (format == QStringLiteral("text/plain")) return QString::fromUtf8(data);
        return std::nullopt;
    }
    void setText(const QString& text) override {
        items = {{QStringLiteral("text/plain"), text.toUtf8()}};
        ++count;
    }
    PasteboardSnapshot snapshot() const override { return {items}; }
    void restore(const PasteboardSnapshot& snapshot) override {
        items = snapshot.items;
        ++count;
    }
    std::vector<std::pair<QString, QByteArray>> items;
    std::int64_t count = 0;
};

input::Event key(std::uint32_t keysym, std::string characters = {}, bool command = false) {
    input::Event e;
    e.keysym = keysym;
    e.characters = std::move(characters);
    e.command = command;
    return e;
}

struct Typing {
    explicit Typing(std::vector<Snippet> snippets = Snippet::defaults()) {
        quorvant::testing::ensureApp();
        expander = std::make_unique<Expander>(ExpanderSinks{
            .board = board,
            .makeTap = [this](std::function<void(const input::Event&)>) -> std::shared_ptr<void> {
                ++taps;
                return tapWorks ? std::make_shared<int>(0) : nullptr;
            },
            .post =
                [this](std::uint32_t keysym, bool control) {
                    posted.push_back({keysym, control});
                },
            .toast = [this](const QString& m) { toasts << m; },
            .x11 = [this] { return x11; },
            .scheduler = clock.scheduler(),
            .now = [] { return std::chrono::system_clock::time_point{}; },
            .folder = folder});
        expander->setSnippets(std::move(snippets));
    }
    // Types plain text, one key per character.
    void type(const std::string& text) {
        for (char c : text) expander->handle(key(static_cast<unsigned char>(c), std::string(1, c)));
    }
    int deletes() const {
        int n = 0;
        for (const auto& p : posted) n += p.first == XKB_KEY_BackSpace && !p.second;
        return n;
    }
    int pastes() const {
        int n = 0;
        for (const auto& p : posted) n += p.first == XKB_KEY_v && p.second;
        return n;
    }
    std::shared_ptr<Board> board = std::make_shared<Board>();
    TimedClock clock;
    std::optional<fs::path> folder = fs::path(::testing::TempDir()) / "expander-store";
    std::unique_ptr<Expander> expander;
    std::vector<std::pair<std::uint32_t, bool>> posted;
    QStringList toasts;
    bool x11 = true;
    bool tapWorks = true;
    int taps = 0;
};

}  // namespace

TEST(PasterTest, PutsTheClipboardBackOnlyWhileItHoldsThePastedText) {
    TimedClock clock;
    auto board = std::make_shared<Board>();
    int posts = 0;
    Paster paster(
        board, [&] { ++posts; }, clock.scheduler());

    // Empty before: empty again 0.4 s later.
    paster.paste(QStringLiteral("one"));
    EXPECT_EQ(board->text(), "one");
    EXPECT_EQ(posts, 1);
    clock.advance(399);
    EXPECT_EQ(board->text(), "one");
    clock.advance(1);
    EXPECT_TRUE(board->items.empty());

    // Several representations come back, all of them.
    board->items = {{QStringLiteral("text/html"), "<b>rich</b>"},
                    {QStringLiteral("text/plain"), "rich"}};
    const auto before = board->items;
    paster.paste(QStringLiteral("two"));
    clock.advance(400);
    EXPECT_EQ(board->items, before);

    // Two pastes 0.1 s apart end with what was there before the first.
    paster.paste(QStringLiteral("first"));
    clock.advance(100);
    paster.paste(QStringLiteral("second"));
    clock.advance(300);
    EXPECT_EQ(board->text(), "second");  // the first restore was taken over
    clock.advance(100);
    EXPECT_EQ(board->items, before);

    // Something copied after the paste stays.
    paster.paste(QStringLiteral("third"));
    clock.advance(200);
    board->setText(QStringLiteral("copied meanwhile"));
    clock.advance(200);
    EXPECT_EQ(board->text(), "copied meanwhile");
    EXPECT_FALSE(paster.restorePending());
}

TEST(ExpanderTest, DefaultSnippetsExpandAndTheClipboardComesBack) {
    Typing t;
    t.expander->start();
    t.board->setText(QStringLiteral("kept"));
    t.type(";shrug");
    EXPECT_TRUE(t.posted.empty());  // 0.03 s later
    t.clock.advance(30);
    EXPECT_EQ(t.deletes(), 6);
    EXPECT_EQ(t.pastes(), 1);
    EXPECT_EQ(t.board->text(), "\u00AF\\_(\u30C4)_/\u00AF");
    t.clock.advance(400);
    EXPECT_EQ(t.board->text(), "kept");
    // ";cb" pastes the clipboard's text, and the clipboard holds it again afterwards.
    t.posted.clear();
    t.type(";cb");
    t.clock.advance(30);
    EXPECT_EQ(t.board->text(), "kept");
    EXPECT_EQ(t.deletes(), 3);
    t.clock.advance(400);
    EXPECT_EQ(t.board->text(), "kept");
}

TEST(ExpanderTest, BackspaceIsFollowedAndBreakingKeysPreventExpansion) {
    Typing t;
    t.expander->start();
    // Two characters, a wrong third, Backspace, then the rest: it expands, five deletes.
    t.type(";d");
    t.type("x");
    t.expander->handle(key(XKB_KEY_BackSpace, "\b"));
    t.type("ate");
    t.clock.advance(30);
    EXPECT_EQ(t.deletes(), 5);
    EXPECT_EQ(t.pastes(), 1);

    struct Case {
        const char* name;
        input::Event event;
    };
    input::Event left;
    left.type = input::Event::Type::leftMouseDown;
    input::Event right;
    right.type = input::Event::Type::rightMouseDown;
    const Case breaking[] = {
        {"left click", left},
        {"right click", right},
        {"Return", key(XKB_KEY_Return, "\r")},
        {"Tab", key(XKB_KEY_Tab, "\t")},
        {"Shift+Tab", key(XKB_KEY_ISO_Left_Tab)},
        {"Escape", key(XKB_KEY_Escape, "\x1B")},
        {"Left", key(XKB_KEY_Left)},
        {"Right", key(XKB_KEY_Right)},
        {"Up", key(XKB_KEY_Up)},
        {"Down", key(XKB_KEY_Down)},
        {"Ctrl+A", key(XKB_KEY_a, "\x01", true)},
        {"Super+E", key(XKB_KEY_e, "e", true)},
    };
    for (const auto& c : breaking) {
        t.posted.clear();
        t.type(";da");
        t.expander->handle(c.event);
        t.type("te");
        t.clock.advance(1000);
        EXPECT_TRUE(t.posted.empty()) << c.name;
    }
    // A bare modifier types nothing and breaks nothing.
    t.posted.clear();
    t.type(";da");
    t.expander->handle(key(XKB_KEY_Shift_L));
    t.type("te");
    t.clock.advance(30);
    EXPECT_EQ(t.deletes(), 5);
}

TEST(ExpanderTest, NestedAbbreviationsAndEmptyExpansions) {
    Typing t({Snippet("ab", "short"), Snippet("abc", "long"), Snippet(";x", "plain"),
              Snippet("a;x", "prefixed"), Snippet(";", ""), Snippet("zz", "{nothing}")});
    t.expander->start();
    // The shorter one begins the longer: it wins the moment it is typed.
    t.type("abc");
    t.clock.advance(30);
    EXPECT_EQ(t.deletes(), 2);
    t.clock.advance(400);
    // One ends the other: the longer one, erased whole.
    t.posted.clear();
    t.type("a;x");
    t.clock.advance(30);
    EXPECT_EQ(t.deletes(), 3);
    EXPECT_EQ(t.board->text(), "prefixed");
    t.clock.advance(400);
    // A snippet that would only erase what was typed never matches.
    t.posted.clear();
    t.type(";;;");
    t.clock.advance(1000);
    EXPECT_TRUE(t.posted.empty());
    // An expansion without a placeholder is pasted as stored.
    t.type("zz");
    t.clock.advance(30);
    EXPECT_EQ(t.board->text(), "{nothing}");
}

TEST(ExpanderTest, StartingStoppingAndSessions) {
    Typing t;
    t.expander->start();
    t.expander->start();
    EXPECT_EQ(t.taps, 1);
    t.type(";da");
    EXPECT_EQ(t.expander->buffer().text(), ";da");
    t.expander->stop();
    EXPECT_EQ(t.expander->buffer().text(), "");
    t.expander->stop();  // stopping while stopped
    EXPECT_FALSE(t.expander->running());
    // Events still on their way after the stop do nothing.
    t.type(";date");
    t.clock.advance(1000);
    EXPECT_TRUE(t.posted.empty());
    // No X11 session, or no listener: a toast, and it stays stopped.
    Typing wayland;
    wayland.x11 = false;
    wayland.expander->start();
    EXPECT_FALSE(wayland.expander->running());
    EXPECT_EQ(wayland.toasts, QStringList{"Text expansion needs an X11 session."});
    Typing refused;
    refused.tapWorks = false;
    refused.expander->start();
    EXPECT_FALSE(refused.expander->running());
    EXPECT_EQ(refused.toasts.size(), 1);
    // The snippets are stored whole and read back by the next start of the program.
    Typing stored({Snippet("qq", "stored")});
    Expander reread(ExpanderSinks{.board = stored.board, .folder = stored.folder});
    EXPECT_EQ(reread.snippets(), stored.expander->snippets());
}

// ---- Folder actions

namespace {

struct Folders {
    Folders() {
        quorvant::testing::ensureApp();
        root = fs::path(::testing::TempDir()) /
               ("folder-actions-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(root);
        watched = root / "watched";
        fs::create_directories(watched);
        actions = std::make_unique<FolderActions>(
            FolderSinks{.run = [this](headless::Request r) { runs.push_back(std::move(r)); },
                        .scheduler = clock.scheduler(),
                        .folder = root / "store"});
    }
    ~Folders() {
        actions.reset();
        fs::remove_all(root);
    }
    FolderRule& add(std::string command = "imgconvert.png") {
        auto rules = actions->rules();
        rules.emplace_back(watched.string(), std::move(command));
        actions->setRules(rules);
        return const_cast<FolderRule&>(actions->rules().back());
    }
    void write(const std::string& name, const std::string& text = "data") {
        std::ofstream(watched / name) << text;
    }
    // Reads the folder's events and lets 1.5 s pass, as often as asked.
    void settle(int times = 1) {
        for (int i = 0; i < times; ++i) {
            actions->readEvents();
            clock.advance(FolderActions::kSettleMs);
        }
    }
    static inline int counter = 0;
    fs::path root, watched;
    TimedClock clock;
    std::vector<headless::Request> runs;
    std::unique_ptr<FolderActions> actions;
};

std::vector<std::string> names(const headless::Request& r) {
    std::vector<std::string> out;
    for (const auto& f : r.files) out.push_back(f.filename().string());
    return out;
}

}  // namespace

TEST(FolderActionsTest, NewFilesGoTogetherOnceWrittenAndSettled) {
    Folders f;
    f.write("old.png");
    const FolderRule& rule = f.add();
    const Uuid id = rule.id;
    f.actions->start();
    EXPECT_TRUE(f.actions->watching(id));
    f.write("c.png");
    f.write("a.png");
    f.write("b.png");
    f.write(".hidden.png");
    f.write("part.crdownload");
    f.write("old.png", "changed");  // there before watching: never new
    f.settle();
    ASSERT_EQ(f.runs.size(), 1u);
    EXPECT_EQ(names(f.runs[0]), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
    EXPECT_EQ(f.runs[0].tool, "imgconvert");
    EXPECT_EQ(f.runs[0].mode, "png");
    EXPECT_EQ(f.runs[0].outputDirectory, f.actions->rules()[0].outputURL());
    EXPECT_TRUE(fs::is_directory(f.watched / "Quorvant"));
    // Creating the output folder is one more scan that finds nothing; results there are not new.
    std::ofstream(f.watched / "Quorvant" / "a.png") << "result";
    f.settle(2);
    EXPECT_EQ(f.runs.size(), 1u);
    // Deleted and made again under the same name: not again.
    fs::remove(f.watched / "a.png");
    f.write("a.png");
    f.settle();
    EXPECT_EQ(f.runs.size(), 1u);
    // A download that loses its extension is taken once, under its final name.
    f.write("movie.mp4.download", "bytes");
    f.settle();
    fs::rename(f.watched / "movie.mp4.download", f.watched / "movie.mp4");
    f.settle();
    ASSERT_EQ(f.runs.size(), 2u);
    EXPECT_EQ(names(f.runs[1]), std::vector<std::string>{"movie.mp4"});
}

TEST(FolderActionsTest, AFileStillBeingWrittenWaitsForItsWriter) {
    Folders f;
    f.add();
    f.actions->start();
    const fs::path slow = f.watched / "slow.png";
    const int fd = ::open(slow.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "half", 4), 4);
    // Quiet for longer than 1.5 s in the middle of the copy: still not taken, not seen.
    f.settle(3);
    EXPECT_TRUE(f.runs.empty());
    ASSERT_EQ(::write(fd, " and the rest", 13), 13);
    ::close(fd);
    f.write("quick.png");
    f.settle();
    ASSERT_EQ(f.runs.size(), 1u);
    EXPECT_EQ(names(f.runs[0]), (std::vector<std::string>{"quick.png", "slow.png"}));
    EXPECT_EQ(fs::file_size(slow), 17u);
    f.settle(2);
    EXPECT_EQ(f.runs.size(), 1u);
}

TEST(FolderActionsTest, StoppingAndSwitchingOffCancelWhatIsDue) {
    Folders f;
    FolderRule& rule = f.add();
    const Uuid id = rule.id;
    f.actions->start();
    f.write("one.png");
    f.actions->readEvents();
    f.actions->stop();
    f.clock.advance(5000);
    EXPECT_TRUE(f.runs.empty());
    EXPECT_FALSE(f.actions->watching(id));
    // Started again, the file is part of the folder as found: never new.
    f.actions->start();
    f.settle(2);
    EXPECT_TRUE(f.runs.empty());
    // Switched off while a scan is due: nothing runs; on again: the contents are seen.
    f.write("two.png");
    f.actions->readEvents();
    auto rules = f.actions->rules();
    rules[0].enabled = false;
    f.actions->setRules(rules);
    EXPECT_FALSE(f.actions->watching(id));
    f.clock.advance(5000);
    rules[0].enabled = true;
    f.actions->setRules(rules);
    f.settle(2);
    EXPECT_TRUE(f.runs.empty());
    // A changed command takes effect at the next scan, with the same watcher.
    rules[0].command = "imgconvert.jpg";
    f.actions->setRules(rules);
    EXPECT_TRUE(f.actions->watching(id));
    f.write("three.png");
    f.settle();
    ASSERT_EQ(f.runs.size(), 1u);
    EXPECT_EQ(f.runs[0].mode, "jpg");
    // A missing folder is skipped without a word.
    rules.emplace_back((f.root / "missing").string(), "imgconvert.png");
    f.actions->setRules(rules);
    EXPECT_FALSE(f.actions->watching(rules[1].id));
}

TEST(FolderActionsTest, FileCommandsAreTheModesOfFileTools) {
    const auto commands = FolderActions::fileCommands();
    ASSERT_FALSE(commands.empty());
    bool imgconvert = false;
    for (const auto& c : commands) {
        EXPECT_TRUE(c.tool->inputKind().isFiles()) << c.id();
        imgconvert = imgconvert || c.id() == "imgconvert.png";
    }
    EXPECT_TRUE(imgconvert);
    std::size_t all = 0;
    for (const auto& c : ToolRegistry::commands()) all += c.tool->inputKind().isFiles();
    EXPECT_EQ(all, commands.size());
}
