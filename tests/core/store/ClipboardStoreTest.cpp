/*
 * Drives the clipboard history from key lookup to sealed file: historyKey finds or makes a key,
 * the store's constructor reads the file with it, and later changes write the whole history back.
 * Tests that look at the disk go round the store and open the file with openFile, so what is in
 * memory and what was written are checked apart. Stores live in memory or in a scratch directory
 * of the test's own, while FileSizeLimit and finishesWithoutWaiting stage a failed write and a
 * read that could block.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "TestSupport.hpp"
#include "core/store/AtomicFile.hpp"
#include "core/store/ClipboardStore.hpp"
#include "platform/crypto/Crypto.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;
using Status = ClipboardStore::KeyLookup::Status;

namespace {

// Has the 32 bytes a key must have; the tests also use keys of 31 and 5 bytes, which the store
// turns down.
const ClipboardStore::Key kKey(32, 0x42);

// The history JSON inside a sealed file, or nothing when it does not open with the key.
std::optional<std::string> openFile(const std::filesystem::path& file,
                                    const ClipboardStore::Key& key = kKey) {
    auto read = files::readWhole(file);
    // A sealed file holds at least a 12-byte nonce and a 16-byte tag, 28 in all. The check comes
    // before the slicing below, where a shorter file would make the middle length wrap round.
    if (read.status != files::ReadStatus::ok || read.bytes.size() < 28) return std::nullopt;
    auto all = crypto::bytesOf(read.bytes);
    // The order is nonce, sealed text, tag. An empty history, "[]", makes a file of 30 bytes: 12,
    // then 30 - 28 = 2, then 16.
    auto plain =
        crypto::aesGcmOpen(key, all.first(12), all.subspan(12, all.size() - 28), all.last(16));
    if (!plain) return std::nullopt;
    return std::string(plain->begin(), plain->end());
}

// Reduces entries to their texts in the store's order, since ids and dates differ from run to run.
std::vector<std::string> texts(const std::vector<ClipboardStore::Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.text);
    return out;
}

// Files written while this lives fail past `bytes` with "File too large", as on a full disk; the
// signal that would end the process is ignored meanwhile.
class FileSizeLimit {
  public:
    // The limit holds for the whole process, so it should live only around the one write that is
    // meant to fail.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Set before the limit falls, so that no write can meet the limit while the signal would
        // still end the process.
        old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered. An ordinary process cannot raise its hard limit again,
        // and the destructor could then not restore the old one.
        rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Undone in the opposite order: the limit goes up while the signal is still ignored.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, old_handler_);
    }

  private:
    rlimit old_{};
    sighandler_t old_handler_ = SIG_DFL;
};

// Runs `work` against a FIFO lying at `fifo`; true when it finished without waiting for a
// writer. A reader that does block is set free by opening the other end, so the test ends.
bool finishesWithoutWaiting(const std::filesystem::path& fifo, const std::function<void()>& work) {
    // Runs on a thread of its own, so a read that blocks holds up that thread and not the test.
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
    // Without O_NONBLOCK this open would itself wait for a reader; with it, the call fails at once
    // when there is none.
    int w = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // Closing the only writer gives the blocked reader an end of file.
    if (w >= 0) ::close(w);
    // The work may hold references to the caller's variables, so it has to end before this
    // returns.
    done.wait();
    return false;
}

}  // namespace

// Only a clear "not found" may lead to a new key. Making one while the keyring is merely
// unavailable could replace the key that the stored history needs. A key that cannot be stored is
// not handed out either, since the next run could not open what it had sealed.
TEST(ClipboardStore, HistoryKeyIsCreatedOnlyWhenDefinitelyMissing) {
    struct Case {
        const char* name;
        ClipboardStore::KeyLookup lookup;
        bool storeSucceeds;
        bool expectStore;
        bool expectKey;
    } cases[] = {
        {"found", {Status::found, kKey}, true, false, true},
        {"found with another length",
         {Status::found, ClipboardStore::Key(31, 1)},
         true,
         false,
         false},
        {"keyring unavailable", {Status::unavailable, {}}, true, false, false},
        {"not found", {Status::notFound, {}}, true, true, true},
        {"not found, cannot store", {Status::notFound, {}}, false, true, false},
    };
    for (const auto& c : cases) {
        int stores = 0;
        ClipboardStore::Key stored;
        // The two functions stand in for the keyring: one gives the row's answer, the other counts
        // its calls and keeps the key it was given.
        ClipboardStore::KeySource source{.lookup = [&] { return c.lookup; },
                                         .store =
                                             [&](const ClipboardStore::Key& k) {
                                                 ++stores;
                                                 stored = k;
                                                 return c.storeSucceeds;
                                             }};
        auto key = ClipboardStore::historyKey(source);
        EXPECT_EQ(stores, c.expectStore ? 1 : 0) << c.name;
        EXPECT_EQ(key.has_value(), c.expectKey) << c.name;
        // Only a newly made key is compared, as a found one never passes through `store`. It must
        // be the very key that was stored, and not a buffer left at zero.
        if (key && c.expectStore) {
            EXPECT_EQ(*key, stored);
            EXPECT_EQ(key->size(), 32u);
            EXPECT_NE(*key, ClipboardStore::Key(32, 0));
        }
    }
}

// Entries are counted from the newest, at index 0, and a text that is added again moves up instead
// of appearing twice.
TEST(ClipboardStore, AddKeepsNewestFirstAndCarriesPins) {
    ClipboardStore store(std::nullopt, std::nullopt);  // memory only
    store.add("  \n\t ");
    EXPECT_TRUE(store.entries().empty());
    // The limit itself is already too long; one byte less is the longest text accepted, 999,999
    // bytes.
    store.add(std::string(ClipboardStore::kMaxTextBytes, 'x'));
    EXPECT_TRUE(store.entries().empty());
    store.add(std::string(ClipboardStore::kMaxTextBytes - 1, 'x'));
    store.add("a");
    // Differs from "a" by its space and becomes an entry of its own: texts are compared exactly,
    // not trimmed.
    store.add("a ");
    store.add("b", "Files");
    EXPECT_EQ(texts(store.entries()),
              (std::vector<std::string>{"b", "a ", "a", std::string(999'999, 'x')}));
    EXPECT_EQ(store.entries()[0].app, "Files");

    // A copy, because the calls below change the history. Index 2 is "a", which comes back on top
    // as a new entry with a new id and the old pin.
    const auto old = store.entries()[2];
    store.togglePin(old.id);
    store.add("a");
    const auto now = store.entries();
    EXPECT_EQ(texts(now), (std::vector<std::string>{"a", "b", "a ", std::string(999'999, 'x')}));
    EXPECT_TRUE(now[0].pinned);
    EXPECT_NE(now[0].id, old.id);
}

// Pinned entries do not use up the room for plain ones: 250 pinned and 200 plain all stay, and the
// next plain text pushes out only "plain 0", the oldest without a pin.
TEST(ClipboardStore, TrimsUnpinnedEntriesOnly) {
    ClipboardStore store(std::nullopt, std::nullopt);
    for (int i = 0; i < 250; ++i) {
        store.add("pinned " + std::to_string(i));
        // The entry just added is at index 0, so each one is pinned before the next arrives.
        store.togglePin(store.entries()[0].id);
    }
    for (int i = 0; i < 200; ++i) store.add("plain " + std::to_string(i));
    EXPECT_EQ(store.entries().size(), 450u);
    store.add("newest");
    const auto all = store.entries();
    ASSERT_EQ(all.size(), 450u);
    EXPECT_EQ(all.front().text, "newest");
    EXPECT_EQ(
        std::count_if(all.begin(), all.end(), [](const auto& e) { return e.text == "plain 0"; }),
        0);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& e) { return e.pinned; }), 250);
}

// A blank query lists pinned entries first and then the rest from the newest. With a query the
// match decides: "invoice for march" comes before the pinned note, where the letters are broken up
// by a space.
TEST(ClipboardStore, SearchOrdersPinnedFirstThenByScore) {
    ClipboardStore store(std::nullopt, std::nullopt);
    store.add("invoice for march");
    store.add("the envoy voice");  // matches "invoice" only as a scattered subsequence
    store.add("pinned note about inv oice");
    store.togglePin(store.entries()[0].id);
    store.add("newest unrelated");
    EXPECT_EQ(texts(store.search("")),
              (std::vector<std::string>{"pinned note about inv oice", "newest unrelated",
                                        "the envoy voice", "invoice for march"}));
    EXPECT_EQ(store.search(" \t").size(), 4u);
    const auto found = texts(store.search("invoice"));
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found.front(), "invoice for march");
    EXPECT_EQ(std::find(found.begin(), found.end(), "newest unrelated"), found.end());

    // The word starts after the first 500 characters and is not found. With 494 dots it ends
    // exactly at 500, as 494 + 6 = 500, and is found.
    store.add(std::string(500, '.') + "needle");
    EXPECT_TRUE(store.search("needle").empty());
    store.add(std::string(494, '.') + "needle");
    EXPECT_EQ(store.search("needle").size(), 1u);
}

// Neither opening a store nor adding blank text creates the file; the first real entry does.
TEST(ClipboardStore, EveryChangeRewritesTheSealedFile) {
    ScratchDir dir;
    const auto file = dir / "clipboard.bin";
    ClipboardStore store(file, kKey);
    EXPECT_FALSE(std::filesystem::exists(file));
    store.add("   ");
    EXPECT_FALSE(std::filesystem::exists(file));
    store.add("one", "Terminal");
    auto json = openFile(file);
    ASSERT_TRUE(json);
    EXPECT_EQ(ClipboardStore::decode(*json), store.entries());
    EXPECT_NE(json->find("\"app\":\"Terminal\""), std::string::npos);

    const auto before = files::readWhole(file).bytes;
    // Neither id exists, so the history stays the same, yet both calls write it again. The bytes
    // differ all the same because each sealing takes a new nonce.
    store.togglePin(Uuid::random());
    store.remove(Uuid::random());
    EXPECT_EQ(store.entries().size(), 1u);
    EXPECT_NE(files::readWhole(file).bytes, before);  // rewritten with a fresh nonce

    store.clear(true);
    EXPECT_EQ(openFile(file), "[]");
    const auto cleared = files::readWhole(file).bytes;
    // Clearing a history that is already empty writes the file again too.
    store.clear(false);
    EXPECT_NE(files::readWhole(file).bytes, cleared);
    EXPECT_EQ(openFile(file), "[]");
}

// The first store is gone before the second opens, so the text and its pin can have come only
// through the file. The directory "sub" does not exist beforehand and is made on the way.
TEST(ClipboardStore, StoresWithTheSameKeyShareTheHistory) {
    ScratchDir dir;
    const auto file = dir / "sub" / "clipboard.bin";
    {
        ClipboardStore first(file, kKey);
        first.add("shared text");
        first.togglePin(first.entries()[0].id);
    }
    ClipboardStore second(file, kKey);
    ASSERT_EQ(second.entries().size(), 1u);
    EXPECT_EQ(second.entries()[0].text, "shared text");
    EXPECT_TRUE(second.entries()[0].pinned);
}

// A file that cannot be opened may still be wanted, for instance with its right key, so it is
// moved to another name before anything new is written.
TEST(ClipboardStore, AFileThatDoesNotOpenIsKeptAside) {
    struct Case {
        const char* name;
        // Changes the sealed bytes in place. A changed last byte falls in the tag, and 10 bytes
        // are fewer than nonce and tag need. The row with another key leaves the bytes alone and
        // changes only what they are opened with.
        std::function<void(std::string&)> damage;
        ClipboardStore::Key key;
    } cases[] = {
        {"last byte changed", [](std::string& b) { b.back() ^= 1; }, kKey},
        {"another key", [](std::string&) {}, ClipboardStore::Key(32, 7)},
        {"too short", [](std::string& b) { b.resize(10); }, kKey},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        const auto file = dir / "clipboard.bin";
        { ClipboardStore(file, kKey).add("precious"); }
        std::string bytes = files::readWhole(file).bytes;
        c.damage(bytes);
        ASSERT_TRUE(files::writeAtomically(file, bytes));

        ClipboardStore store(file, c.key);
        EXPECT_TRUE(store.entries().empty()) << c.name;
        EXPECT_EQ(files::readWhole(dir / "clipboard.unreadable.bin").bytes, bytes) << c.name;
        store.add("fresh");
        // Checked again after a write, which must go to the usual name and leave the kept copy as
        // it was.
        EXPECT_EQ(files::readWhole(dir / "clipboard.unreadable.bin").bytes, bytes) << c.name;
        auto json = openFile(file, c.key);
        ASSERT_TRUE(json) << c.name;
        EXPECT_EQ(texts(*ClipboardStore::decode(*json)), std::vector<std::string>{"fresh"});
    }
}

// With no key the store cannot tell a good file from a damaged one, so it neither overwrites it
// nor moves it aside, not even on a clear.
TEST(ClipboardStore, WithoutAKeyTheFileIsNeverTouched) {
    ScratchDir dir;
    const auto file = dir.write("clipboard.bin", "sealed with a key we cannot reach");
    ClipboardStore store(file, std::nullopt);
    EXPECT_TRUE(store.memoryOnly());
    store.add("kept in memory");
    store.clear(false);
    EXPECT_EQ(files::readWhole(file).bytes, "sealed with a key we cannot reach");
    EXPECT_FALSE(std::filesystem::exists(dir / "clipboard.unreadable.bin"));
}

// The keyring answers after the history has started in memory: what was copied meanwhile goes
// above the stored history (a text in both keeps its pin), and from then on the file is kept.
TEST(ClipboardStore, AKeyThatComesLateJoinsTheStoredHistory) {
    ScratchDir dir;
    const auto file = dir / "clipboard.bin";
    {
        ClipboardStore earlier(file, kKey);
        earlier.add("stored");
        earlier.add("copied again");
        // Pins "copied again" in the file; the copy added in memory later has no pin of its own.
        earlier.togglePin(earlier.entries()[0].id);
    }
    ClipboardStore store(file, std::nullopt);
    EXPECT_TRUE(store.memoryOnly());
    store.add("copied again");
    store.add("while locked");
    store.adoptKey(ClipboardStore::Key(5, 1));  // not a key: ignored
    EXPECT_TRUE(store.memoryOnly());
    store.adoptKey(kKey);
    EXPECT_FALSE(store.memoryOnly());
    // "copied again" is in both histories but is listed once, at its place among the newer entries
    // and with the stored pin.
    EXPECT_EQ(texts(store.entries()),
              (std::vector<std::string>{"while locked", "copied again", "stored"}));
    EXPECT_TRUE(store.entries()[1].pinned);
    // Has a proper length but comes second. Had it been taken, openFile would fail below, as it
    // opens the file with kKey.
    store.adoptKey(ClipboardStore::Key(32, 9));  // the first key stays
    store.add("after");
    auto json = openFile(file);
    ASSERT_TRUE(json);
    EXPECT_EQ(texts(*ClipboardStore::decode(*json)),
              (std::vector<std::string>{"after", "while locked", "copied again", "stored"}));
}

// The order in which the threads' entries arrive is open, so the test compares the file with the
// memory and not with a fixed list. An older history written after a newer one would show as a
// difference.
TEST(ClipboardStore, ConcurrentChangesLeaveTheNewestHistoryOnDisk) {
    ScratchDir dir;
    const auto file = dir / "clipboard.bin";
    ClipboardStore store(file, kKey);
    std::vector<std::thread> threads;
    // Four threads with 15 different texts each give 60 entries, too few for any to be trimmed.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 15; ++i)
                store.add("thread " + std::to_string(t) + " item " + std::to_string(i));
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(store.entries().size(), 60u);
    auto json = openFile(file);
    ASSERT_TRUE(json);
    EXPECT_EQ(ClipboardStore::decode(*json), store.entries());
}

// The time of 978307200500 ms is written as 0.5, so dates are seconds counted from 978307200000
// ms. Ids are written in upper case but read in either, and an entry with no app leaves the key
// out.
TEST(ClipboardStore, JsonFormOfTheHistory) {
    ClipboardStore::Entry e{
        *Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"), "hi/\"there\"",
        ClipboardStore::Clock::time_point(std::chrono::milliseconds(978307200500)), std::nullopt,
        true};
    EXPECT_EQ(
        ClipboardStore::encode({e}),
        R"([{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","text":"hi/\"there\"","date":0.5,"pinned":true}])");
    EXPECT_EQ(ClipboardStore::decode(ClipboardStore::encode({e})),
              std::vector<ClipboardStore::Entry>{e});
    // Refused in turn: something other than an array, an entry without "pinned", an id that is not
    // a UUID, a date beyond the clock's range, and an app that is not a string.
    const char* bad[] = {
        R"({})",
        R"([{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","text":"x","date":1}])",
        R"([{"id":"x","text":"x","date":1,"pinned":false}])",
        R"([{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","text":"x","date":1e300,"pinned":false}])",
        R"([{"id":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","text":"x","date":1,"pinned":false,"app":3}])",
    };
    for (const char* json : bad) EXPECT_FALSE(ClipboardStore::decode(json)) << json;
    // Order of keys does not matter, and a date before the starting point is negative.
    auto withApp = ClipboardStore::decode(
        R"([{"pinned":false,"app":"Mail","date":-1.25,"text":"x","id":"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"}])");
    ASSERT_TRUE(withApp);
    EXPECT_EQ((*withApp)[0].app, "Mail");
}

// A failed clear has to be reported, or the user would take the history for erased while the file
// still holds it.
TEST(ClipboardStore, AClearThatCannotBeWrittenSaysWhyAndLosesNothingOnDisk) {
    ScratchDir dir;
    const auto file = dir / "clipboard.bin";
    ClipboardStore store(file, kKey);
    store.add("first");
    store.add("second");
    const auto before = files::readWhole(file).bytes;
    std::error_code error;
    {
        // Eight bytes cannot hold even an empty sealed history. The inner block lifts the limit
        // again before the checks and the second clear.
        FileSizeLimit full(8);
        error = store.clear(false);
    }
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(files::readWhole(file).bytes, before);
    EXPECT_EQ(texts(*ClipboardStore::decode(*openFile(file))),
              (std::vector<std::string>{"second", "first"}));
    // Only the store file is there: the failed write left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    // An error code that converts to false means success, so the same store can still write after
    // a failure.
    EXPECT_FALSE(store.clear(false));
    EXPECT_EQ(openFile(file), "[]");
}

// Replacing the link itself would leave the old history readable in the file it points to, so the
// write has to go to the target.
TEST(ClipboardStore, ALinkedHistoryIsReplacedWhereItLives) {
    ScratchDir dir;
    const auto real = dir / "elsewhere" / "history.bin";
    { ClipboardStore(real, kKey).add("secret"); }
    const auto link = dir / "support" / "clipboard.bin";
    std::filesystem::create_directories(link.parent_path());
    // A relative target is resolved from the link's own directory, "support", and not from the
    // working directory.
    std::filesystem::create_symlink("../elsewhere/history.bin", link);

    ClipboardStore store(link, kKey);
    ASSERT_EQ(texts(store.entries()), std::vector<std::string>{"secret"});
    EXPECT_FALSE(store.clear(false));
    // The old history is readable nowhere: not at the link's target, not through the link.
    EXPECT_EQ(openFile(real), "[]");
    EXPECT_EQ(openFile(link), "[]");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// Opening a FIFO for reading normally waits until someone opens it for writing, which here would
// hang the program as it starts.
TEST(ClipboardStore, AFifoInPlaceOfTheFileIsKeptAsideWithoutWaiting) {
    ScratchDir dir;
    const auto file = dir / "clipboard.bin";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // Declared outside the work so that the store outlives the thread that builds it.
    std::unique_ptr<ClipboardStore> store;
    EXPECT_TRUE(finishesWithoutWaiting(
        file, [&] { store = std::make_unique<ClipboardStore>(file, kKey); }));
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->entries().empty());
    struct stat st {};
    // Looks at the entry itself without opening it; its type shows that the FIFO was moved and not
    // copied.
    ASSERT_EQ(::lstat((dir / "clipboard.unreadable.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    store->add("fresh");
    // The usual name is free again and now holds a regular sealed file.
    EXPECT_EQ(texts(*ClipboardStore::decode(*openFile(file))), std::vector<std::string>{"fresh"});
}
