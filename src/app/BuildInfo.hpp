// Which version runs and for which processor architecture, for the status menu's version row.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvant::app {

class BuildInfo {
  public:
    // The packaged release version, or "dev" for a build made without one.
    static std::string version();
    // How the package was built ("universal" marks a build for several processors), when known.
    static std::optional<std::string> packagedAs();
    static std::string label();

    // The processor this build was compiled for.
    static std::string_view baseName();
    static std::string label(const std::optional<std::string>& packagedAs, bool translated,
                             std::string_view baseName);
};

}  // namespace quorvant::app
