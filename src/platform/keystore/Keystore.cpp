// The keystore layer's light half: calls into the keystore module, loaded on first use. Without
// the module the keyring counts as not answering.
#include "platform/keystore/Keystore.hpp"

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/keystore/KeystoreAbi.h"

namespace quorvant::keystore {

namespace {

// Without its module the keyring counts as not answering.
const QuorvantKeystoreTable* module() {
    // Set once, even with several threads calling. A load that ends in ToolError is remembered as
    // null, so the module is not tried again in this process.
    static const QuorvantKeystoreTable* const table = []() -> const QuorvantKeystoreTable* {
        try {
            return &layer::table<QuorvantKeystoreTable>(kKeystoreModule, QUORVANT_KEYSTORE_ABI);
        } catch (const ToolError&) {
            return nullptr;
        }
    }();
    return table;
}

}  // namespace

// Every early return hands back the default status, unavailable, with an empty secret.
Lookup lookup(const std::string& service, const std::string& account) {
    Lookup result;
    const QuorvantKeystoreTable* t = module();
    if (!t) return result;
    // The header carries the module's own function for freeing what it allocates.
    layer::Buffer secret(t->header), message(t->header);
    int status = static_cast<int>(Status::unavailable);
    if (t->lookup(layer::span(service), layer::span(account), &status, secret.out(),
                  message.out()) != QUORVANT_STATUS_OK)
        return result;
    // The module's numbers are the values of Status in declaration order (0, 1, 2), so reordering
    // that enum breaks the match.
    if (status == static_cast<int>(Status::found)) {
        const std::string_view bytes = secret.view();
        // Copied by length, so zero bytes inside a binary secret survive.
        result.secret.assign(bytes.begin(), bytes.end());
        result.status = Status::found;
    } else if (status == static_cast<int>(Status::notFound)) {
        result.status = Status::notFound;
    }
    return result;
}

bool store(const std::string& service, const std::string& account, const std::string& label,
           const std::vector<std::uint8_t>& secret) {
    const QuorvantKeystoreTable* t = module();
    if (!t) return false;
    layer::Buffer message(t->header);
    int stored = 0;
    const std::string_view bytes(reinterpret_cast<const char*>(secret.data()), secret.size());
    // Two things must hold: the call itself succeeded and the keyring took the secret. A refusal
    // arrives as an OK call with stored at 0.
    return t->store(layer::span(service), layer::span(account), layer::span(label),
                    layer::span(bytes), &stored, message.out()) == QUORVANT_STATUS_OK &&
           stored;
}

}  // namespace quorvant::keystore
