// The voice layer's light half: the voice list read from espeak's files, and synthesis reached
// only through the function the voice module exports.
#include "platform/voice/Voice.hpp"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>

#include "base/LayerTable.hpp"
#include "base/ModuleNames.hpp"
#include "base/ToolError.hpp"
#include "platform/voice/VoiceAbi.h"

namespace quorvant::voice {

namespace {

// The caller's sink, called from inside the module: what it throws waits here until the module
// has returned.
struct Feeding {
    const Sink& sink;
    std::exception_ptr thrown;
};

int feed(void* state, const std::int16_t* samples, std::size_t count, int rate) {
    auto* feeding = static_cast<Feeding*>(state);
    try {
        return feeding->sink(samples, count, rate) ? 1 : 0;
    } catch (...) {
        feeding->thrown = std::current_exception();
        return 0;
    }
}

// The first words of a line after its key ("name English (America)" → "English (America)").
std::string valueAfter(const std::string& line, std::size_t keyLength) {
    std::size_t start = keyLength;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    std::size_t end = line.size();
    while (end > start && (line[end - 1] == ' ' || line[end - 1] == '\t' || line[end - 1] == '\r'))
        --end;
    return line.substr(start, end - start);
}

}  // namespace

Path dataFolder() {
    std::error_code ec;
    if (const char* env = std::getenv("ESPEAK_DATA_PATH"); env && *env) {
        const Path p = Path(env) / "espeak-ng-data";
        if (std::filesystem::is_directory(p, ec)) return p;
    }
    for (const char* candidate :
         {"/usr/lib/x86_64-linux-gnu/espeak-ng-data", "/usr/lib/aarch64-linux-gnu/espeak-ng-data",
          "/usr/lib/espeak-ng-data", "/usr/share/espeak-ng-data"})
        if (std::filesystem::is_directory(candidate, ec)) return candidate;
    return {};
}

std::vector<Installed> installed() {
    std::vector<Installed> voices;
    const Path folder = dataFolder();
    if (folder.empty()) return voices;
    const Path lang = folder / "lang";
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(lang, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::ifstream in(it->path());
        Installed v;
        std::string line;
        // The name and the language lead the file.
        for (int n = 0; n < 12 && std::getline(in, line); ++n) {
            if (v.name.empty() && line.rfind("name", 0) == 0) v.name = valueAfter(line, 4);
            if (v.language.empty() && line.rfind("language", 0) == 0) {
                const std::string rest = valueAfter(line, 8);
                v.language = rest.substr(0, rest.find_first_of(" \t"));
            }
        }
        if (v.name.empty() || v.language.empty()) continue;
        v.identifier = it->path().lexically_relative(lang).string();
        voices.push_back(std::move(v));
    }
    return voices;
}

bool speak(const std::string& text, const std::string& identifier, int wordsPerMinute,
           const Sink& sink) {
    static const auto& t = layer::table<QuorvantVoiceTable>(kVoiceModule, QUORVANT_VOICE_ABI);
    const Path folder = dataFolder();
    if (folder.empty())
        throw ToolError::unavailable(
            "Text to speech needs espeak-ng\u2019s voices (the "
            "espeak-ng-data package).");
    Feeding feeding{sink, nullptr};
    layer::Buffer message(t.header);
    int stopped = 0;
    // espeak wants the folder that holds espeak-ng-data. It reads the text up to its first NUL.
    const std::string_view spoken(text.c_str());
    const int status =
        t.speak(layer::span(folder.parent_path().native()), layer::span(spoken),
                layer::span(identifier), wordsPerMinute, feed, &feeding, &stopped, message.out());
    if (feeding.thrown) std::rethrow_exception(feeding.thrown);
    layer::check(status, message);
    return !stopped;
}

}  // namespace quorvant::voice
