#include "tools/clipboard/SharedClipboard.hpp"

#include <mutex>
#include <thread>

#include "platform/keystore/Keystore.hpp"

namespace quorvant {

ClipboardStore::KeySource keyringKeySource() {
    return {
        .lookup =
            [] {
                auto found =
                    keystore::lookup(ClipboardStore::kKeyService, ClipboardStore::kKeyAccount);
                ClipboardStore::KeyLookup out;
                out.key = std::move(found.secret);
                switch (found.status) {
                    case keystore::Status::found:
                        out.status = ClipboardStore::KeyLookup::Status::found;
                        break;
                    case keystore::Status::notFound:
                        out.status = ClipboardStore::KeyLookup::Status::notFound;
                        break;
                    case keystore::Status::unavailable:
                        out.status = ClipboardStore::KeyLookup::Status::unavailable;
                        break;
                }
                return out;
            },
        .store =
            [](const ClipboardStore::Key& key) {
                return keystore::store(ClipboardStore::kKeyService, ClipboardStore::kKeyAccount,
                                       "Quorvant clipboard history key", key);
            },
    };
}

namespace {

std::mutex madeLock;
// Never freed: a key lookup still waiting on the keyring at exit may yet hand its key over.
ClipboardStore* made = nullptr;  // under madeLock
bool unlocking = false;          // under madeLock: a key lookup was started

}  // namespace

ClipboardStore& sharedClipboardStore() {
    std::lock_guard guard(madeLock);
    if (!made) {
        made = new ClipboardStore(std::nullopt, ClipboardStore::historyKey(keyringKeySource()));
        unlocking = true;
    }
    return *made;
}

ClipboardStore& memoryFirstClipboardStore() {
    std::lock_guard guard(madeLock);
    if (!made) made = new ClipboardStore(std::nullopt, std::nullopt);
    return *made;
}

void unlockSharedClipboard(std::function<void()> done, ClipboardStore::KeySource source) {
    ClipboardStore* store = nullptr;
    {
        std::lock_guard guard(madeLock);
        if (unlocking) return;
        unlocking = true;
        if (!made) made = new ClipboardStore(std::nullopt, std::nullopt);
        store = made;
    }
    if (!source.lookup) source = keyringKeySource();
    // A keyring may hold the lookup for as long as its unlock prompt stays open: the thread
    // outlives no one, since the store lives to the end of the process.
    std::thread([store, source = std::move(source), done = std::move(done)] {
        if (auto key = ClipboardStore::historyKey(source)) store->adoptKey(std::move(*key));
        if (done) done();
    }).detach();
}

}  // namespace quorvant
