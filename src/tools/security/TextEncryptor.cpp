/*
 * Seals text with a password into Base64, or opens such Base64 again. Encrypting takes the text's
 * bytes through Crypto and then Base64; decrypting undoes those steps in reverse and turns the
 * bytes back into text. Input that fails to decode ends the run with an error before Crypto sees
 * it.
 */
#include "tools/security/TextEncryptor.hpp"

#include "base/Utf8.hpp"
#include "core/tool/Prompt.hpp"
#include "core/util/Base64.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/security/Crypto.hpp"

namespace quorvant {

TextEncryptor::TextEncryptor()
    : TextTool(
          {.id = TextEncryptor::kId,
           .title = "Encrypt text",
           .symbol = "lock",
           .category = ToolCategory::security,
           .summary = "AES-256-GCM with a password. Share the result; only the password opens it.",
           .keywords = {"decrypt", "aes", "secret", "password", "cipher", "protect"},
           .modes = {{"encrypt", "Encrypt"}, {"decrypt", "Decrypt"}},
           .parameters = {ToolParameter::secret("password", "Password")},
           .runsLive = false,
           .fileVersion = "fileencrypt",
           .sample = "Meet at the north entrance at 7.",
           .modeSamples = {{"decrypt", ""}}}) {}

std::string TextEncryptor::run(const std::string& text, const std::string& mode,
                               const Params& params) const {
    const std::string& password = params.string("password");
    // The password is checked before the mode, so without one even an unknown mode gets the
    // prompt.
    if (password.empty()) return prompt("Enter a password.");
    if (mode == "encrypt") return base64::encode(Crypto::encrypt(crypto::bytesOf(text), password));
    if (mode == "decrypt") {
        auto bytes = base64::decode(unicode::trim(text));
        if (!bytes) throw ToolError::invalidInput("Input isn’t Base64.");
        auto plain = Crypto::decrypt(*bytes, password);
        std::string out = utf8::repair(
            std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
        // The result owns its own bytes by now, so wiping the buffer leaves it intact. The wipe
        // has to stay after the repair, which reads that buffer.
        crypto::wipe(plain);
        return out;
    }
    throw ToolError::unknownMode(mode);
}

}  // namespace quorvant
