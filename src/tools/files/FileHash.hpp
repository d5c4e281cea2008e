// The "filehash" tool: MD5, SHA-1, SHA-256 or SHA-512 of files, streamed in 1 MiB chunks, with an
// optional expected hash to verify. `digest` also serves the duplicate finder.
#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "core/tool/Tool.hpp"

namespace quorvant {

class FileHash : public Tool {
  public:
    static constexpr char kId[] = "filehash";
    static constexpr std::size_t kChunk = 1 << 20;

    FileHash();

    // The lower-case hexadecimal digest of a regular file; any id other than "md5", "sha1" and
    // "sha512" selects SHA-256. Throws ToolError.failed naming the file when it cannot be read,
    // Cancelled when `stop` fires between chunks.
    static std::string digest(const Path& file, const std::string& algorithm,
                              std::stop_token stop = {});
    // Several digests from one reading of the file, in the order of `algorithms`; the digesters
    // work side by side while the next chunk is read.
    static std::vector<std::string> digests(const Path& file,
                                            const std::vector<std::string>& algorithms,
                                            std::stop_token stop = {});

    ToolResult perform(const ToolInput& input, const std::string& mode, const Params& params,
                       const ToolContext& context) const override;
};

}  // namespace quorvant
