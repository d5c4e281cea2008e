// Arbitrary bytes read as a PDF by PDF text and info: the inspection report, the text and the
// Markdown each end in their text or a ToolError, never a crash or a hang; a report always starts
// with the file's name and has no line feed at its end.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/LeakCheckOptions.hpp"
#include "base/ToolError.hpp"
#include "tools/pdf/InfoWork.hpp"

// poppler finds fonts through fontconfig, whose caches live until the process ends.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
extern "C" const char* __lsan_default_options() {
    return quorvant::kLeakCheckOptions;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorvant;
    static const Path file = std::filesystem::temp_directory_path() /
                             ("quorvant-fuzz-pdfinfo-" + std::to_string(::getpid()) + ".pdf");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const char* mode : {"info", "text", "markdown"}) {
        try {
            const std::string answer = pdfinfo::describe(file, mode, "");
            if (std::string(mode) == "info") {
                const std::string name = file.filename().string();
                if (answer.compare(0, name.size() + 1, name + "\n") != 0) std::abort();
                if (answer.back() == '\n') std::abort();
            }
        } catch (const ToolError&) {
            break;
        }
    }
    std::filesystem::remove(file);
    return 0;
}
