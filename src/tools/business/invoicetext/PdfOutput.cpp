/*
 * Makes a file name from free text and writes finished PDF bytes to a new file in the tool's
 * fallback folder. Failures to write are reported as one ToolError, with the system's reason where
 * it is known.
 */
#include "tools/business/PdfOutput.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/WriteFailure.hpp"
#include "core/tool/OutputNaming.hpp"

namespace quorvant {

namespace {

// Room kept for "-quorvant", a counter and ".pdf" within the 255 bytes of a file name.
constexpr std::size_t kMaxBaseBytes = 255 - 32;

// "Can’t create PDF.", with the system's reason when there is one.
[[noreturn]] void cannotCreate(int err) {
    throw ToolError::failed(withReason("Can\u2019t create PDF.", err));
}

}  // namespace

std::string safeBaseName(std::string_view name, std::string_view kind) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A slash would split the name into folders. Other bytes, including the rest of UTF-8, are
        // kept.
        if (c < 0x20 || c == 0x7F || c == '/') {
            out += '-';
        } else if (c == 0xC2 && i + 1 < name.size() &&
                   static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            out += '-';  // a C1 control character
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    // "." and ".." name folders, so a name of nothing but dots is replaced.
    if (!out.empty() && std::all_of(out.begin(), out.end(), [](char c) { return c == '.'; }))
        out = kind;
    if (out.size() > kMaxBaseBytes) {
        // Steps back over UTF-8 continuation bytes, so a character that straddles the limit is
        // dropped whole.
        std::size_t cut = kMaxBaseBytes;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

Path writePdf(const ToolContext& context, const std::string& base, std::string_view bytes) {
    const Path folder = context.fallbackDirectory();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // An error from creating the folder is not read above, because it shows here as a folder that
    // cannot be used.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) cannotCreate(errno);
    const Path shown = folder / (base + ".pdf");
    try {
        // Cleared so that the handler does not report a reason left by an earlier call.
        errno = 0;
        return OutputNaming::writeNew(shown, "quorvant", std::string("pdf"), folder, bytes);
    } catch (const ToolError&) {
        cannotCreate(writeFailure(shown, errno));
    }
}

}  // namespace quorvant
