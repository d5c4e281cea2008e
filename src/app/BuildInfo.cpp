#include "app/BuildInfo.hpp"

#include <sys/utsname.h>

namespace quorvant::app {

std::string BuildInfo::version() {
#ifdef QUORVANT_RELEASE_VERSION
    std::string v = QUORVANT_RELEASE_VERSION;
    if (!v.empty()) return v;
#endif
    return "dev";
}

std::optional<std::string> BuildInfo::packagedAs() {
#ifdef QUORVANT_PACKAGED_AS
    std::string v = QUORVANT_PACKAGED_AS;
    if (!v.empty()) return v;
#endif
    return std::nullopt;
}

std::string_view BuildInfo::baseName() {
    // Named as Linux names the architecture, not by one maker of its processors.
#if defined(__x86_64__)
    return "x86-64";
#elif defined(__aarch64__)
    return "ARM64";
#else
    static const std::string machine = [] {
        struct utsname name {};
        return ::uname(&name) == 0 ? std::string(name.machine) : std::string();
    }();
    return machine;
#endif
}

std::string BuildInfo::label(const std::optional<std::string>& packagedAs, bool translated,
                             std::string_view baseName) {
    if (packagedAs == "universal") return "Universal \u00B7 running " + std::string(baseName);
    if (translated) return "Intel build \u00B7 Rosetta";
    return std::string(baseName);
}

// Linux runs a build for another processor only through an emulator that hides itself, so a
// run is never reported as translated.
std::string BuildInfo::label() {
    return label(packagedAs(), false, baseName());
}

}  // namespace quorvant::app
