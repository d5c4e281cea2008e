// The installed font families, for the "fonts" tool's "installed" mode. A module of its own,
// libquorvant-fontlist.so, linking fontconfig alone: listing names needs none of the libraries that
// read and draw font files, and loading those costs more than the listing.
#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "base/Strings.hpp"
#include "core/module/ModuleWork.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

std::vector<std::string> installedFamilies() {
    std::vector<std::string> names;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return names;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* set = FcFontList(config, pattern, objects)) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
                names.emplace_back(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

ToolResult installed(const ToolInput&, const std::string&, const Params& params,
                     const ToolContext&) {
    const std::string filter = unicode::toLower(params["filter"]);
    std::vector<std::string> kept;
    for (std::string& n : installedFamilies()) {
        if (n.rfind(".", 0) == 0) continue;
        if (!filter.empty() && unicode::toLower(n).find(filter) == std::string::npos) continue;
        kept.push_back(std::move(n));
    }
    return ToolResult::makeText(std::to_string(kept.size()) + " families\n\n" + join(kept, "\n"));
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("fonts", {"installed", quorvant::installed});
