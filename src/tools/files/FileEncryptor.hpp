// The "fileencrypt" tool: files sealed with a password into ".qvnt" files (the password envelope
// carrying the file's name, a zero byte and its bytes) and opened again under their former name.
// Both directions stream, so a file of any size needs only a small buffer.
#pragma once

#include "core/tool/Tool.hpp"

namespace quorvant {

class FileEncryptor : public Tool {
  public:
    static constexpr char kId[] = "fileencrypt";
    FileEncryptor();

    // The name a decrypted file takes from the name stored in it: its last path component, or,
    // when that cannot be a file name, the encrypted file's name without ".qvnt".
    static std::string restoredName(const std::string& stored, const std::string& encryptedName);

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

}  // namespace quorvant
