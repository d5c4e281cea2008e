// The examples, hints and previews as each tool declares them.
#include "core/examples/ToolExamples.hpp"

#include <algorithm>

namespace quorvant {

namespace {

// The first entry for the mode wins. The result points into `texts`, so that list has to stay
// alive while the pointer is read.
const ModeText* forMode(const std::vector<ModeText>& texts, std::string_view mode) {
    for (const ModeText& t : texts) {
        if (t.mode == mode) return &t;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> ToolExamples::sample(const Tool& tool, std::string_view mode) {
    if (const ModeText* own = forMode(tool.modeSamples(), mode)) {
        // An empty text declared for the mode means no example at all; the tool's general sample
        // is not used instead.
        if (own->text.empty()) return std::nullopt;
        return own->text;
    }
    if (tool.sample().empty()) return std::nullopt;
    return tool.sample();
}

std::map<std::string, std::string> ToolExamples::sampleParams(const Tool& tool,
                                                              std::string_view mode) {
    for (const SampleValues& s : tool.sampleValues()) {
        // An entry that lists no modes fits every mode. The first fit is taken, so a general entry
        // placed before a specific one hides it.
        if (s.modes.empty() || std::find(s.modes.begin(), s.modes.end(), mode) != s.modes.end())
            return s.values;
    }
    return {};
}

std::optional<std::string> ToolExamples::modeHint(const Tool& tool, std::string_view mode) {
    if (const ModeText* hint = forMode(tool.hints(), mode)) return hint->text;
    return std::nullopt;
}

std::optional<std::string> ToolExamples::files(const Tool& tool, std::string_view mode,
                                               const Params& params) {
    if (!tool.preview()) return std::nullopt;
    return tool.preview()(mode, params);
}

}  // namespace quorvant
