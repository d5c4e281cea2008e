// The keystore layer's light half: calls into the keystore module, loaded on first use. Without
// the module the keyring counts as not answering.
#include "platform/keystore/Keystore.hpp"

#include "base/ModuleLoader.hpp"
#include "base/ModuleNames.hpp"

namespace quorvant::keystore {

namespace {

using LookupFunction = void (*)(const std::string*, const std::string*, Lookup*);
using StoreFunction = bool (*)(const std::string*, const std::string*, const std::string*,
                               const std::vector<std::uint8_t>*);

template <typename Function>
Function moduleFunction(const char* name) {
    try {
        return ModuleLoader::shared().function<Function>(kKeystoreModule, name);
    } catch (const ToolError&) {
        return nullptr;
    }
}

}  // namespace

Lookup lookup(const std::string& service, const std::string& account) {
    static const auto function = moduleFunction<LookupFunction>("quorvant_keystore_lookup");
    Lookup result;
    if (function) function(&service, &account, &result);
    return result;
}

bool store(const std::string& service, const std::string& account, const std::string& label,
           const std::vector<std::uint8_t>& secret) {
    static const auto function = moduleFunction<StoreFunction>("quorvant_keystore_store");
    return function && function(&service, &account, &label, &secret);
}

}  // namespace quorvant::keystore
