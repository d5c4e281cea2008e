#include "tools/clipboard/SharedClipboard.hpp"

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

ClipboardStore& sharedClipboardStore() {
    static ClipboardStore store(std::nullopt, ClipboardStore::historyKey(keyringKeySource()));
    return store;
}

}  // namespace quorvant
