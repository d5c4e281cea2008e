// The clipboard history: entries newest first with pins, kept in memory and mirrored to one
// AES-GCM sealed file whose key lives in the desktop keyring. Without a key the history lives in
// memory only and nothing is written.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/search/FoldedText.hpp"
#include "core/util/Uuid.hpp"

namespace quorvant {

class ClipboardStore {
  public:
    using Path = std::filesystem::path;
    using Clock = std::chrono::system_clock;
    using Key = std::vector<std::uint8_t>;

    struct Entry {
        Uuid id;
        std::string text;
        Clock::time_point date;
        std::optional<std::string> app;
        bool pinned = false;
        bool operator==(const Entry&) const = default;
    };

    // What the keyring said about the history key.
    struct KeyLookup {
        enum class Status { found, notFound, unavailable } status = Status::unavailable;
        Key key;
    };
    struct KeySource {
        std::function<KeyLookup()> lookup;
        std::function<bool(const Key&)> store;
    };
    // The keyring's service and account names of the history key.
    static constexpr const char* kKeyService = "org.quorvant.Quorvant.clipboard";
    static constexpr const char* kKeyAccount = "history-key";

    // The stored 32-byte key; a new key stored only when the keyring definitely holds none.
    // Nothing on any other answer (no keyring, an error, a locked item, a value of another
    // length): the history then stays in memory and neither the key nor the file is touched.
    static std::optional<Key> historyKey(const KeySource& source);

    // "clipboard.bin" in the application support folder.
    static Path defaultFile();

    // Creates the file's folder (0700) and loads the history when there is a key. A file that
    // exists but cannot be opened is renamed aside, so the next save does not destroy it.
    ClipboardStore(std::optional<Path> file, std::optional<Key> key);
    ~ClipboardStore();
    ClipboardStore(const ClipboardStore&) = delete;
    ClipboardStore& operator=(const ClipboardStore&) = delete;

    static constexpr std::size_t limit = 200;
    static constexpr std::size_t kMaxTextBytes = 1'000'000;

    std::vector<Entry> entries() const;
    bool memoryOnly() const { return !keyed_; }

    // A key that came after the store began in memory only (the keyring answers late): the
    // stored history is read and joined under what was copied meanwhile, then written. Ignored
    // when the store has a key already or `key` has the wrong length.
    void adoptKey(Key key);
    const Path& file() const { return file_; }

    void add(const std::string& text, std::optional<std::string> app = {});
    void togglePin(const Uuid& id);
    void remove(const Uuid& id);
    // Why the file could not be written, or an empty code when it was (or when the history lives
    // in memory only). The change stays in memory either way.
    std::error_code clear(bool keepPinned);
    // Pinned first for an empty query; otherwise by fuzzy score over each text's first 500
    // characters, best first, ties in that same order.
    std::vector<Entry> search(const std::string& query) const;

    // The history's plain JSON form and its reading; one bad entry makes the whole list unreadable.
    static std::string encode(const std::vector<Entry>& entries);
    static std::optional<std::vector<Entry>> decode(std::string_view json);

  private:
    void load();
    std::error_code save();

    mutable std::mutex lock_;
    std::vector<Entry> entries_;
    std::uint64_t generation_ = 0;  // under lock_: bumped by every change

    std::mutex saveLock_;
    std::uint64_t written_ = 0;  // under saveLock_: the generation the file holds

    Path file_;
    std::optional<Key> key_;  // set once; read and written under saveLock_ after construction
    std::atomic<bool> keyed_ = false;

    // Each entry's first 500 characters folded for matching, made once per entry rather than
    // at every keystroke of a search; an entry's id never changes its text.
    struct Folded {
        FoldedText text, compact;
    };
    std::shared_ptr<const Folded> folded(const Entry& entry) const;
    mutable std::mutex foldLock_;
    mutable std::map<Uuid, std::shared_ptr<const Folded>> folded_;  // under foldLock_
};

}  // namespace quorvant
