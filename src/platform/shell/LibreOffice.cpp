/*
 * Builds the command line for a LibreOffice conversion and finds the program to run it with.
 * Nothing is started here: the caller passes the results on.
 */
#include "platform/shell/LibreOffice.hpp"

#include <filesystem>

#include "platform/shell/Shell.hpp"

namespace quorvant::libreoffice {

std::vector<std::string> convertArguments(const Path& profile, const std::string& format,
                                          const Path& outdir, const Path& input) {
    return {"--headless",
            "--norestore",
            "--nolockcheck",
            "--nodefault",
            "-env:UserInstallation=file://" + profile.string(),
            "--convert-to",
            format,
            "--outdir",
            outdir.string(),
            input.string()};
}

Path program() {
    return Shell::find("soffice").value_or("/usr/bin/soffice");
}

bool hasComponent(const Path& program, const std::string& library) {
    std::error_code ec;
    // A soffice on PATH may be a link, and the libraries lie beside its target, not beside the
    // link.
    const Path real = std::filesystem::canonical(program, ec);
    if (ec) return false;
    return std::filesystem::is_regular_file(real.parent_path() / library, ec);
}

}  // namespace quorvant::libreoffice
