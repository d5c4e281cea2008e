// Every text tool in every mode on arbitrary text: the first two bytes pick the tool and mode,
// the rest is the text. Each run ends in a result or a ToolError, never a crash or another
// exception. Tools that act on the computer itself are left out.
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/Utf8.hpp"
#include "core/catalog/ToolRegistry.hpp"

namespace {

const std::vector<quorvant::Command>& textCommands() {
    static const std::vector<quorvant::Command> commands = [] {
        std::vector<quorvant::Command> out;
        for (const auto& c : quorvant::ToolRegistry::commands()) {
            if (c.tool->inputKind().kind == quorvant::InputKind::Kind::text &&
                !c.tool->actsOnComputer())
                out.push_back(c);
        }
        return out;
    }();
    return commands;
}

// Tools that write files (the invoice and résumé PDFs) write them into a folder of the run's own,
// removed when the run ends, never into Downloads.
struct ScratchOutput {
    ScratchOutput() {
        std::string folder = (std::filesystem::temp_directory_path() / "fuzz-text-XXXXXX").string();
        if (::mkdtemp(folder.data())) context.outputDirectory = folder;
    }
    ~ScratchOutput() {
        std::error_code ec;
        if (context.outputDirectory) std::filesystem::remove_all(*context.outputDirectory, ec);
    }
    quorvant::ToolContext context;
};

const quorvant::ToolContext& scratchContext() {
    static const ScratchOutput scratch;
    return scratch.context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& commands = textCommands();
    if (size < 2 || commands.empty()) return 0;
    const auto& command = commands[(data[0] | data[1] << 8) % commands.size()];
    // Every front end hands tools UTF-8 text.
    const std::string text =
        quorvant::utf8::repair({reinterpret_cast<const char*>(data + 2), size - 2});
    try {
        command.tool->perform(quorvant::ToolInput::makeText(text), command.mode.id,
                              command.tool->defaultParams(), scratchContext());
    } catch (const quorvant::ToolError&) {
    }
    return 0;
}
