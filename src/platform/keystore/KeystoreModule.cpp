// The keystore module: the Secret Service through libsecret. A module of its own, so that GLib and
// libsecret load only when a secret is read or stored.
#include "platform/keystore/Keystore.hpp"

#include <libsecret/secret.h>

#include "base/LayerModule.hpp"
#include "platform/glib/GlibQuiet.hpp"
#include "platform/keystore/KeystoreAbi.h"

namespace quorvant::keystore {

namespace {

// Lookups match the schema name as well as both attributes, so changing any of these names would
// leave secrets stored earlier unfound. The static object stays valid for every call that gets the
// pointer.
const SecretSchema* schema() {
    static const SecretSchema s = {"org.quorvant.Quorvant.Secret",
                                   SECRET_SCHEMA_NONE,
                                   {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                    {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// Tries a direct read first, then a search that only decides between absent and unreadable. The
// result starts as unavailable and changes only on a definite answer.
Lookup lookupSecret(const std::string& service, const std::string& account) {
    quorvant::glibquiet::silence();
    Lookup result;
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(
        schema(), nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (error) {
        g_error_free(error);
        if (value) secret_value_unref(value);
        return result;
    }
    if (value) {
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        // The bytes belong to the value, so they are copied before it is released.
        result.secret.assign(reinterpret_cast<const std::uint8_t*>(bytes),
                             reinterpret_cast<const std::uint8_t*>(bytes) + length);
        secret_value_unref(value);
        result.status = Status::found;
        return result;
    }
    // No value and no error: absent, or present but locked. Only a search that finds nothing
    // at all counts as absent.
    GList* items =
        secret_password_search_sync(schema(), SECRET_SEARCH_ALL, nullptr, &error, "service",
                                    service.c_str(), "account", account.c_str(), nullptr);
    // The first call's error led to a return above, so error is still null when the search begins.
    // A failed search, or one that finds an item, leaves the status at unavailable.
    if (error) {
        g_error_free(error);
    } else if (!items) {
        result.status = Status::notFound;
    }
    // Frees the list and drops the reference on each item; a null list is simply empty.
    g_list_free_full(items, g_object_unref);
    return result;
}

bool storeSecret(const std::string& service, const std::string& account, const std::string& label,
                 const std::vector<std::uint8_t>& secret) {
    quorvant::glibquiet::silence();
    GError* error = nullptr;
    // libsecret takes its own copy together with the length, so the secret may hold zero bytes.
    SecretValue* value =
        secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
                         static_cast<gssize>(secret.size()), "application/octet-stream");
    // Service and account identify the item, and storing the same pair again updates it. The label
    // is only for display and plays no part in a lookup.
    const gboolean ok = secret_password_store_binary_sync(
        schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, nullptr, &error, "service",
        service.c_str(), "account", account.c_str(), nullptr);
    secret_value_unref(value);
    const bool stored = ok && !error;
    if (error) g_error_free(error);
    return stored;
}

}  // namespace

}  // namespace quorvant::keystore

namespace {

using namespace quorvant;

// The status is set to unavailable before the guarded work, so it already has a meaning if that
// work ends early.
int lookupEntry(QuorvantBytes service, QuorvantBytes account, int* status, QuorvantBuffer* secret,
                QuorvantBuffer* message) {
    *status = static_cast<int>(keystore::Status::unavailable);
    return layer::guard(message, "The keyring couldn\u2019t be read.", [&] {
        const keystore::Lookup found =
            keystore::lookupSecret(layer::text(service), layer::text(account));
        // The secret goes out before the status does, so found is reported only once the bytes are
        // in the buffer.
        layer::put(secret,
                   {reinterpret_cast<const char*>(found.secret.data()), found.secret.size()});
        *status = static_cast<int>(found.status);
        // OK says only that the call ran; not found and unavailable also return it and are told
        // apart by the status.
        return QUORVANT_STATUS_OK;
    });
}

int storeEntry(QuorvantBytes service, QuorvantBytes account, QuorvantBytes label,
               QuorvantBytes secret, int* stored, QuorvantBuffer* message) {
    *stored = 0;
    return layer::guard(message, "The keyring couldn\u2019t store the secret.", [&] {
        // This view is copied into a vector for storeSecret, which needs owned bytes.
        const std::string_view bytes = layer::view(secret);
        *stored = keystore::storeSecret(layer::text(service), layer::text(account),
                                        layer::text(label), {bytes.begin(), bytes.end()});
        return QUORVANT_STATUS_OK;
    });
}

// Filled by position, so the order must follow the struct in KeystoreAbi.h: version, size and free
// function, then lookup and store.
const QuorvantKeystoreTable kTable = {
    {QUORVANT_KEYSTORE_ABI, sizeof(QuorvantKeystoreTable), layer::freeBuffer},
    lookupEntry,
    storeEntry,
};

}  // namespace

// The header is the table's first member, so its address is also that of the whole table. The
// table is static and outlives the call.
QUORVANT_LAYER_EXPORT const QuorvantTableHeader* quorvant_layer_table() {
    return &kTable.header;
}
