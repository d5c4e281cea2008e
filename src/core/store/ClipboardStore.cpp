/*
 * Keeps the clipboard history in a list guarded by lock_ and mirrors it to an encrypted file. Each
 * change edits the list and raises generation_ under lock_, then calls save after releasing it;
 * save copies the list, encodes and seals it, and replaces the file under saveLock_. load reverses
 * this at construction or when adoptKey brings a late key. Where both locks are held, saveLock_ is
 * taken first. Searches work on a copy of the list and cache folded texts under a third lock.
 */
#include "core/store/ClipboardStore.hpp"

#include <algorithm>
#include <cmath>

#include "core/json/Json.hpp"
#include "core/search/FuzzyMatcher.hpp"
#include "core/store/AtomicFile.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/dirs/Dirs.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the reference date of the stored dates.
constexpr double kReferenceOffset = 978307200.0;
// Far beyond any real date; keeps a damaged number from overflowing the clock.
constexpr double kMaxDateMagnitude = 1e11;
// Replaces readWhole's smaller default of 64 MiB: 200 unpinned texts of nearly 1,000,000 bytes
// already come to about 200 MB before pins and JSON escapes.
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;

double referenceSeconds(ClipboardStore::Clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count() - kReferenceOffset;
}

ClipboardStore::Clock::time_point fromReferenceSeconds(double s) {
    // Microseconds survive the trip through a double; finer ticks would not.
    return ClipboardStore::Clock::time_point(std::chrono::round<std::chrono::microseconds>(
        std::chrono::duration<double>(s + kReferenceOffset)));
}

}  // namespace

// A new key is made only on a definite notFound. Making one when the keyring is merely unavailable
// could replace the key that opens the existing file. The new key is returned only after the
// keyring has stored it, since a history sealed with an unsaved key would be unreadable at the
// next start.
std::optional<ClipboardStore::Key> ClipboardStore::historyKey(const KeySource& source) {
    const KeyLookup found = source.lookup ? source.lookup() : KeyLookup{};
    switch (found.status) {
        case KeyLookup::Status::found:
            if (found.key.size() == crypto::kGcmKeySize) return found.key;
            return std::nullopt;
        case KeyLookup::Status::unavailable:
            return std::nullopt;
        case KeyLookup::Status::notFound:
            break;
    }
    auto key = crypto::randomBytes(crypto::kGcmKeySize);
    if (!key || !source.store || !source.store(*key)) return std::nullopt;
    return key;
}

ClipboardStore::Path ClipboardStore::defaultFile() {
    return dirs::applicationSupport() / "clipboard.bin";
}

ClipboardStore::ClipboardStore(std::optional<Path> file, std::optional<Key> key)
    : file_(file ? *file : defaultFile()), key_(std::move(key)) {
    dirs::ensureFolder(file_.parent_path(), std::filesystem::perms::owner_all);
    // A key of the wrong length is treated as no key, so the store runs in memory only and load
    // leaves the file alone.
    if (key_ && key_->size() != crypto::kGcmKeySize) key_.reset();
    keyed_ = key_.has_value();
    load();
}

// Takes saveLock_ for the whole exchange, so no save can write the short in-memory list over the
// stored history before the two are joined.
void ClipboardStore::adoptKey(Key key) {
    {
        std::lock_guard saving(saveLock_);
        if (key_ || key.size() != crypto::kGcmKeySize) {
            crypto::wipe(key);
            return;
        }
        key_ = std::move(key);
        std::vector<Entry> copied;
        {
            std::lock_guard guard(lock_);
            // load replaces entries_ as a whole, so what was copied so far is set aside first.
            copied.swap(entries_);
        }
        load();
        std::lock_guard guard(lock_);
        // What was copied meanwhile is newer than anything stored; a text stored before keeps
        // its pin but moves up to its new place.
        for (auto& e : copied) {
            auto same = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const Entry& s) { return s.text == e.text; });
            if (same != entries_.end()) {
                e.pinned = e.pinned || same->pinned;
                entries_.erase(same);
            }
        }
        entries_.insert(entries_.begin(), copied.begin(), copied.end());
        std::size_t unpinned = 0;
        // The list runs newest first, so counting unpinned entries from the front drops the
        // oldest. With 201 unpinned and 3 pinned entries, one goes and 203 stay.
        std::erase_if(entries_, [&](const Entry& e) { return !e.pinned && ++unpinned > limit; });
        // Without a higher generation, save could take the joined list for one already written and
        // skip it.
        ++generation_;
        keyed_ = true;
    }
    // Called after the block because save takes saveLock_ itself, and a std::mutex can't be locked
    // twice by one thread.
    save();
}

ClipboardStore::~ClipboardStore() {
    if (key_) crypto::wipe(*key_);
}

// Takes lock_ itself, so callers must not hold it. A missing file is a normal first start; any
// other failure, from reading to decoding, ends in keepAside.
void ClipboardStore::load() {
    if (!key_) return;
    std::lock_guard guard(lock_);
    auto read = files::readWhole(file_, kMaxFileBytes);
    if (read.status == files::ReadStatus::missing) return;
    // The file is nonce, ciphertext, tag. The length check must come before the slicing, because
    // first, last and subspan require that many bytes to be there.
    if (read.status == files::ReadStatus::ok &&
        read.bytes.size() >= crypto::kGcmNonceSize + crypto::kGcmTagSize) {
        const auto all = crypto::bytesOf(read.bytes);
        auto plain = crypto::aesGcmOpen(
            *key_, all.first(crypto::kGcmNonceSize),
            all.subspan(crypto::kGcmNonceSize,
                        all.size() - crypto::kGcmNonceSize - crypto::kGcmTagSize),
            all.last(crypto::kGcmTagSize));
        if (plain) {
            auto list = decode(
                std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
            crypto::wipe(*plain);
            if (list) {
                entries_ = std::move(*list);
                return;
            }
        }
    }
    // Sealed with another key, damaged or foreign: keep it for the user rather than overwrite it.
    files::keepAside(file_);
}

std::error_code ClipboardStore::save() {
    std::vector<Entry> copy;
    std::uint64_t generation = 0;
    {
        // lock_ is released before saveLock_ is taken. Holding it across would reverse adoptKey's
        // order and could deadlock, and would make readers wait for the disk.
        std::lock_guard guard(lock_);
        copy = entries_;
        generation = generation_;
    }
    // Writes are serialised and an older copy never replaces a newer one, so the file always
    // ends with the latest history.
    std::lock_guard guard(saveLock_);
    if (!key_) return {};
    // If generation 6 reaches the file before 5, the thread carrying 5 stops here. That counts as
    // success, since the file already includes its change.
    if (generation <= written_) return {};
    std::string json = encode(copy);
    // Each write draws a fresh nonce, because AES-GCM loses its protection when a nonce is
    // repeated under the same key.
    auto nonce = crypto::randomBytes(crypto::kGcmNonceSize);
    if (!nonce) return std::make_error_code(std::errc::io_error);
    auto sealed = crypto::aesGcmSeal(*key_, *nonce, crypto::bytesOf(json));
    std::fill(json.begin(), json.end(), '\0');
    if (!sealed) return std::make_error_code(std::errc::io_error);
    std::string box;
    box.reserve(nonce->size() + sealed->ciphertext.size() + sealed->tag.size());
    box.append(nonce->begin(), nonce->end());
    box.append(sealed->ciphertext.begin(), sealed->ciphertext.end());
    box.append(sealed->tag.begin(), sealed->tag.end());
    std::error_code error;
    // written_ moves only on success, so after a failed write the next change tries again with the
    // full history.
    if (files::writeAtomically(file_, box, &error)) written_ = generation;
    return error;
}

std::vector<ClipboardStore::Entry> ClipboardStore::entries() const {
    std::lock_guard guard(lock_);
    return entries_;
}

void ClipboardStore::add(const std::string& text, std::optional<std::string> app) {
    // Blank texts and those of 1,000,000 bytes or more are ignored without an error.
    if (unicode::trim(text).empty() || text.size() >= kMaxTextBytes) return;
    {
        std::lock_guard guard(lock_);
        auto same = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const Entry& e) { return e.text == text; });
        // The pin is read before the erase below, which makes the iterator invalid. Copying a
        // known text again moves it to the front with a new id and date, but keeps its pin.
        const bool pinned = same != entries_.end() && same->pinned;
        std::erase_if(entries_, [&](const Entry& e) { return e.text == text; });
        // Cut to microseconds, the precision fromReferenceSeconds restores, so that an entry can
        // compare equal after a reload.
        const auto now = std::chrono::floor<std::chrono::microseconds>(Clock::now());
        entries_.insert(entries_.begin(), Entry{Uuid::random(), text, now, std::move(app), pinned});
        std::size_t unpinned = 0;
        std::erase_if(entries_, [&](const Entry& e) { return !e.pinned && ++unpinned > limit; });
        ++generation_;
    }
    save();
}

void ClipboardStore::togglePin(const Uuid& id) {
    {
        std::lock_guard guard(lock_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [&](const Entry& e) { return e.id == id; });
        // Unpinning may leave more than limit unpinned entries; the next add trims them.
        if (it != entries_.end()) it->pinned = !it->pinned;
        ++generation_;
    }
    save();
}

void ClipboardStore::remove(const Uuid& id) {
    {
        std::lock_guard guard(lock_);
        std::erase_if(entries_, [&](const Entry& e) { return e.id == id; });
        ++generation_;
    }
    save();
}

std::error_code ClipboardStore::clear(bool keepPinned) {
    {
        std::lock_guard guard(lock_);
        if (keepPinned) {
            std::erase_if(entries_, [](const Entry& e) { return !e.pinned; });
        } else {
            entries_.clear();
        }
        ++generation_;
    }
    // Hands save's error to the caller, which add, togglePin and remove don't do.
    return save();
}

// Folding runs outside foldLock_, so two searches may fold the same entry at once; emplace keeps
// the first result and both get that one. The shared pointer keeps a result alive even if another
// search prunes the map meanwhile.
std::shared_ptr<const ClipboardStore::Folded> ClipboardStore::folded(const Entry& entry) const {
    {
        std::lock_guard guard(foldLock_);
        if (auto it = folded_.find(entry.id); it != folded_.end()) return it->second;
    }
    auto made = std::make_shared<Folded>();
    made->text = FoldedText::fold(unicode::firstGraphemes(entry.text, 500));
    made->compact = made->text.compact();
    std::lock_guard guard(foldLock_);
    return folded_.emplace(entry.id, std::move(made)).first->second;
}

std::vector<ClipboardStore::Entry> ClipboardStore::search(const std::string& query) const {
    std::vector<Entry> ordered = entries();
    // The stable partition keeps newest first within the pinned and the unpinned group.
    std::stable_partition(ordered.begin(), ordered.end(), [](const Entry& e) { return e.pinned; });
    const std::string_view q = whitespace::trim(query);
    if (q.empty()) return ordered;
    {
        // Entries removed since: their folded text goes.
        std::lock_guard guard(foldLock_);
        // The slack of 64 avoids rebuilding the map after every removal: with 200 entries it is
        // pruned from 265 folded texts on.
        if (folded_.size() > ordered.size() + 64) {
            std::map<Uuid, std::shared_ptr<const Folded>> kept;
            for (const auto& e : ordered)
                if (auto it = folded_.find(e.id); it != folded_.end()) kept.insert(*it);
            folded_ = std::move(kept);
        }
    }
    // The query is folded once for the whole history.
    const std::vector<FoldedText> tokens = FoldedText::fold(q).tokens();
    std::vector<std::pair<std::int64_t, Entry>> scored;
    for (auto& e : ordered) {
        // An empty optional means no match and drops the entry. A query that folds to no tokens
        // leaves the score at 0, so every entry stays, in its order.
        std::optional<std::int64_t> s = 0;
        if (!tokens.empty()) {
            const auto f = folded(e);
            s = FuzzyMatcher::score(tokens, f->text, f->compact);
        }
        if (s) scored.emplace_back(*s, std::move(e));
    }
    // Stability keeps the pinned-first order among equal scores; a pin doesn't lift an entry above
    // a better score.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Entry> out;
    out.reserve(scored.size());
    for (auto& [s, e] : scored) out.push_back(std::move(e));
    return out;
}

std::string ClipboardStore::encode(const std::vector<Entry>& entries) {
    Json list = Json::emptyArray();
    for (const auto& e : entries) {
        Json item(Json::Object{
            {"id", e.id.upper()}, {"text", e.text}, {"date", referenceSeconds(e.date)}});
        // The key is left out when no app is known; decode accepts it missing or null.
        if (e.app) item.set("app", *e.app);
        item.set("pinned", e.pinned);
        list.push(std::move(item));
    }
    return list.write().value_or("[]");
}

std::optional<std::vector<ClipboardStore::Entry>> ClipboardStore::decode(std::string_view json) {
    auto parsed = Json::parse(json);
    if (!parsed || !parsed->array()) return std::nullopt;
    std::vector<Entry> out;
    for (const Json& item : *parsed->array()) {
        const Json* id = item.find("id");
        const Json* text = item.find("text");
        const Json* date = item.find("date");
        const Json* pinned = item.find("pinned");
        const Json* app = item.find("app");
        if (!id || !text || !date || !pinned || !id->string() || !text->string() ||
            !date->number() || !pinned->boolean()) {
            // Nothing is skipped quietly: load then moves the file aside, whereas a shortened list
            // would replace the full history at the next save.
            return std::nullopt;
        }
        if (app && !app->isNull() && !app->string()) return std::nullopt;
        auto uuid = Uuid::parse(*id->string());
        // The comparison is negated so that NaN, which fails every comparison, is refused too.
        if (!uuid || !(std::fabs(*date->number()) < kMaxDateMagnitude)) return std::nullopt;
        Entry e{*uuid, *text->string(), fromReferenceSeconds(*date->number()), std::nullopt,
                *pinned->boolean()};
        if (app && app->string()) e.app = *app->string();
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace quorvant
