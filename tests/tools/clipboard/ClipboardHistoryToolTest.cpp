/*
 * Runs the clipboard history tool against stores made for each test, most of them an encrypted
 * file in a scratch folder and some held in memory only. Entries go straight into the store, then
 * the tool lists or clears them, and the checks read the text it returns, its notices or the saved
 * file. Listings are sometimes made for a chosen moment so that ages can be foreseen. One test
 * makes saving fail, and another opens the file with a separate AES-GCM implementation.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <sstream>

#include "TestSupport.hpp"
#include "core/store/AtomicFile.hpp"
#include "core/util/DestructiveModes.hpp"
#include "tools/clipboard/ClipboardHistoryTool.hpp"
#include "tools/security/OracleSupport.hpp"

using namespace quorvant;
using quorvant::testing::EnvelopeOracle;
using quorvant::testing::ScratchDir;
using namespace std::chrono_literals;

namespace {

// 32 bytes, the length of an AES-256 key. Reopening a saved file needs this same key.
const ClipboardStore::Key kKey(32, 0x42);

// The order of members matters: the store's path comes from dir, so dir must be built first. The
// tool reaches the store through a captured this, so a Fixture must not be copied or moved.
struct Fixture {
    ScratchDir dir;
    ClipboardStore store{dir / "clipboard.bin", kKey};
    ClipboardHistoryTool tool{[this]() -> ClipboardStore& { return store; }};

    std::string run(const std::string& mode, Params params = {}) {
        return tool.perform(ToolInput::makeNone(), mode, params, ToolContext{}).text();
    }
    std::string listAt(ClipboardStore::Clock::time_point now, const std::string& filter = "") {
        return ClipboardHistoryTool::list(store, filter, now);
    }
};

// Counts separators plus one, since a listing has no newline at its end. An empty text would also
// count as one line.
std::size_t lineCount(const std::string& s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')) + 1;
}

}  // namespace

TEST(ClipboardHistoryTool, Declaration) {
    Fixture f;
    EXPECT_EQ(f.tool.id(), "clipboard");
    EXPECT_EQ(f.tool.category(), ToolCategory::mac);
    EXPECT_EQ(f.tool.inputKind().kind, InputKind::Kind::none);
    EXPECT_TRUE(f.tool.runsLive());
    EXPECT_EQ(f.tool.modes(),
              (std::vector<ToolMode>{{"list", "Recent"}, {"clear", "Clear history"}}));
    EXPECT_FALSE(f.tool.parameters()[0].showsIn("clear"));
    // Choosing "clear" must never wipe the history by itself.
    EXPECT_TRUE(isDestructiveMode(f.tool, "clear"));
    EXPECT_FALSE(isDestructiveMode(f.tool, "list"));
}

TEST(ClipboardHistoryTool, EmptyOrUnmatchedSaysNothingYet) {
    Fixture f;
    EXPECT_EQ(f.run("list"), "Nothing yet. Copy something.");
    f.store.add("hello");
    EXPECT_EQ(f.run("list", {{"filter", "zzzz"}}), "Nothing yet. Copy something.");
}

TEST(ClipboardHistoryTool, RendersEntriesOnTwoLines) {
    Fixture f;
    f.store.add("line one\nline two\nthree", "Terminal");
    f.store.add(std::string(500, 'x'));
    f.store.add("pinned");
    // The list is newest first, so index 0 is the entry just added. Pinning keeps it at the top.
    f.store.togglePin(f.store.entries()[0].id);
    // The age is measured from a moment derived from the entry itself, so it reads "5 min. ago"
    // however slowly the test runs.
    const auto now = f.store.entries()[0].date + 5min;
    const std::string out = f.listAt(now);
    std::istringstream in(out);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 6u) << out;
    EXPECT_EQ(lines[0], "\U0001F4CC pinned");
    EXPECT_EQ(lines[1], "    5 min. ago");
    // 500 characters are cut to 120 with no mark for the cut. Line breaks inside an entry become
    // "⏎", which keeps every entry to two lines.
    EXPECT_EQ(lines[2], std::string(120, 'x'));
    EXPECT_EQ(lines[4], "line one \u23CE line two \u23CE three");
    EXPECT_TRUE(lines[5].ends_with(" \u00B7 Terminal")) << lines[5];
    EXPECT_TRUE(lines[5].starts_with("    ")) << lines[5];
}

TEST(ClipboardHistoryTool, ShowsAtMostOneHundredEntries) {
    Fixture f;
    // With neither a path nor a key, the store keeps its entries in memory only.
    ClipboardStore memory(std::nullopt, std::nullopt);
    for (int i = 0; i < 150; ++i) memory.add("entry " + std::to_string(i));
    const std::string out = ClipboardHistoryTool::list(memory, "", ClipboardStore::Clock::now());
    // 100 entries of two lines and nothing else.
    EXPECT_EQ(lineCount(out), 200u);
    EXPECT_TRUE(out.starts_with("entry 149\n"));
}

TEST(ClipboardHistoryTool, MemoryOnlyNoticeTravelsBesideTheResult) {
    ClipboardStore memory(std::nullopt, std::nullopt);
    ClipboardHistoryTool tool{[&memory]() -> ClipboardStore& { return memory; }};
    for (const std::string mode : {"list", "clear"}) {
        const ToolResult r = tool.perform(ToolInput::makeNone(), mode, {}, ToolContext{});
        EXPECT_EQ(r.text(), mode == "list" ? "Nothing yet. Copy something."
                                           : "History cleared (pinned items kept).");
        EXPECT_EQ(r.notices, std::vector<std::string>{
                                 "History is kept in memory only: no keyring is available."});
    }
    // A store that saves says nothing beside its result.
    Fixture f;
    EXPECT_TRUE(f.tool.perform(ToolInput::makeNone(), "list", {}, ToolContext{}).notices.empty());
}

TEST(ClipboardHistoryTool, ClearKeepsPinnedEntries) {
    Fixture f;
    f.store.add("keep me");
    f.store.togglePin(f.store.entries()[0].id);
    f.store.add("drop me");
    EXPECT_EQ(f.run("clear"), "History cleared (pinned items kept).");
    const std::string list = f.run("list");
    EXPECT_TRUE(list.starts_with("\U0001F4CC keep me\n")) << list;
    EXPECT_EQ(lineCount(list), 2u);

    // Unpinned again, the entry loses its protection and the next clear removes it.
    f.store.togglePin(f.store.entries()[0].id);
    f.run("clear");
    EXPECT_EQ(f.run("list"), "Nothing yet. Copy something.");
}

TEST(ClipboardHistoryTool, AClearThatCannotBeSavedFailsAndKeepsTheFile) {
    Fixture f;
    f.store.add("keep me");
    f.store.togglePin(f.store.entries()[0].id);
    f.store.add("still on disk");
    const auto before = files::readWhole(f.dir / "clipboard.bin").bytes;
    // A file-size limit makes every write fail as on a full disk.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the tool can report.
    auto* handler = ::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered to 8 bytes. The hard limit stays, because an ordinary process
    // could not raise it again afterwards.
    rlimit tiny{8, old.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    std::string message;
    // The error is caught here so that the limit and the handler are put back before any check
    // runs; the limit covers every file the process writes, including a test log.
    try {
        f.run("clear");
    } catch (const ToolError& e) {
        message = e.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, handler);
    EXPECT_EQ(message, "Couldn\u2019t save the clipboard history: File too large.");
    EXPECT_EQ(files::readWhole(f.dir / "clipboard.bin").bytes, before);
    // A fresh store reads what is really on disk: both entries, including the unpinned one the
    // clear should have dropped.
    ClipboardStore reopened(f.dir / "clipboard.bin", kKey);
    EXPECT_EQ(reopened.entries().size(), 2u);
}

TEST(ClipboardHistoryTool, FilterFindsBestMatchFirst) {
    Fixture f;
    f.store.add("invoice 2024 march");
    f.store.add("unrelated");
    f.store.add("notes on the invoice");
    const std::string out = f.run("list", {{"filter", "invoice"}});
    EXPECT_EQ(lineCount(out), 4u);
    // The older entry comes first because it begins with the search word; by age alone the notes
    // would lead.
    EXPECT_TRUE(out.starts_with("invoice 2024 march\n")) << out;
}

TEST(ClipboardHistoryTool, HistoryFileOpensWithAnIndependentAesGcm) {
    if (!EnvelopeOracle::available())
        GTEST_SKIP() << "python3 with the cryptography module is not installed";
    Fixture f;
    f.store.add("secret \"copied\" text ✓", "Mail");
    std::string hex;
    // Writes each key byte as two hex digits, high half first: 0x42 becomes "42".
    for (auto b : kKey) hex += "0123456789abcdef"[b >> 4], hex += "0123456789abcdef"[b & 15];
    ASSERT_EQ(EnvelopeOracle::run("open-box", f.dir / "clipboard.bin", f.dir / "plain.json", hex),
              0);
    // The decrypted bytes must equal the store's own encoding of its entries, quotes and non-ASCII
    // text included.
    EXPECT_EQ(EnvelopeOracle::read(f.dir / "plain.json"),
              ClipboardStore::encode(f.store.entries()));
}
