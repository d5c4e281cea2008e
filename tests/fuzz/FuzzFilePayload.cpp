// The name a decrypted file takes from the name stored in its payload: always one plain file
// name inside the destination folder, whatever the stored bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/files/FileEncryptor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = text.find('\0');
    const std::string stored = text.substr(0, zero);
    const std::string sealedName = zero == std::string::npos ? "" : text.substr(zero + 1);
    const std::string name = quorvant::FileEncryptor::restoredName(stored, sealedName);
    if (name.empty() || name == "." || name == ".." || name.size() > 255 ||
        name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
        std::abort();
    return 0;
}
