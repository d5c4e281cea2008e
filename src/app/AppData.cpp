/*
 * Builds candidate folders from the running executable's path and an optional compile-time folder,
 * then probes them in order, afresh on each call.
 */
#include "app/AppData.hpp"

#include <system_error>

namespace quorvant::app {

std::vector<std::filesystem::path> dataFolders(const std::filesystem::path& sub) {
    std::vector<std::filesystem::path> folders;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // With the executable at /opt/q/bin/app, "fonts" gives /opt/q/share/quorvant/fonts; an
    // unreadable link just drops this candidate.
    if (!ec) folders.push_back(exe.parent_path().parent_path() / "share" / "quorvant" / sub);
#ifdef QUORVANT_SOURCE_DATA_DIR
    folders.push_back(std::filesystem::path(QUORVANT_SOURCE_DATA_DIR) / sub);
#endif
    return folders;
}

std::filesystem::path dataFile(const std::filesystem::path& sub,
                               const std::filesystem::path& name) {
    for (const auto& folder : dataFolders(sub)) {
        std::error_code ec;
        // With the error code passed, a missing or unreadable path counts as no match instead of
        // throwing.
        if (std::filesystem::is_regular_file(folder / name, ec)) return folder / name;
    }
    return {};
}

}  // namespace quorvant::app
