// Extracting arbitrary bytes as an archive: whatever the bytes, the run ends in a result or a
// ToolError, and nothing is written outside the one folder it made in the output folder.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/tool/ToolValues.hpp"
#include "tools/files/ArchiveTool.hpp"

namespace fs = std::filesystem;

namespace {

struct Box {
    fs::path root;
    Box() {
        ::setenv("QUORVANT_MODULE_PATH", QUORVANT_MODULE_DIR, 0);
        std::string templ = (fs::temp_directory_path() / "quorvant-fuzz-XXXXXX").string();
        root = ::mkdtemp(templ.data());
        fs::create_directories(root / "box/in");
        fs::create_directories(root / "box/out");
    }
    ~Box() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

std::size_t count(const fs::path& folder) {
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(folder); it != fs::directory_iterator(); ++it) ++n;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Box box;
    static const quorvant::ArchiveTool tool;
    const fs::path archive = box.root / "box/in/a.tar";
    std::ofstream(archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    quorvant::ToolContext context;
    context.outputDirectory = box.root / "box/out";
    std::size_t made = 0;
    try {
        made = tool.perform(quorvant::ToolInput::makeFiles({archive}), "unzip", {}, context)
                   .files()
                   .size();
    } catch (const quorvant::ToolError&) {
    }
    // One folder when it worked, nothing when it failed; nothing anywhere else.
    if (count(box.root / "box/out") != made || count(box.root / "box/in") != 1 ||
        count(box.root / "box") != 2 || count(box.root) != 1) {
        std::abort();
    }
    std::error_code ec;
    for (auto& e : fs::directory_iterator(box.root / "box/out")) fs::remove_all(e.path(), ec);
    return 0;
}
