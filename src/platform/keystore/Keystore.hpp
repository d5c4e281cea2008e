// Secrets kept in the desktop's keyring through the Secret Service (libsecret). A lookup tells a
// definite "not found" apart from "the keyring did not answer", so callers never replace a
// secret that merely could not be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvant::keystore {

enum class Status {
    found,
    notFound,     // the keyring answered and holds no such item
    unavailable,  // no keyring, an error, or an item that exists but cannot be read (locked)
};

struct Lookup {
    Status status = Status::unavailable;
    std::vector<std::uint8_t> secret;
};

// The binary secret stored under (service, account).
Lookup lookup(const std::string& service, const std::string& account);

// Stores a new binary secret under (service, account) in the default collection.
bool store(const std::string& service, const std::string& account, const std::string& label,
           const std::vector<std::uint8_t>& secret);

}  // namespace quorvant::keystore
