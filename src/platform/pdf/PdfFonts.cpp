// Which font families the overlays can use: fontconfig quietly substitutes a missing family, so
// the tools ask first.
#include <fontconfig/fontconfig.h>

#include "base/Strings.hpp"
#include "platform/fonts/FontConfig.hpp"
#include "platform/pdf/Pdf.hpp"

namespace quorvant {

bool pdfFontInstalled(const std::string& family) {
    fontconfig::settle();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
        found = asciiLower(reinterpret_cast<const char*>(name)) == asciiLower(family);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace quorvant
