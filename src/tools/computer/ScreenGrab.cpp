/*
 * Lets the person select an area of the screen or pick a colour, trying the sources in a fixed
 * order. An installed picker takes the whole request when it has the matching function; otherwise
 * the desktop portal is asked, and for an area a screenshot program is the last resort. The
 * sources report in different ways, but callers see one scheme: a value, an empty optional when
 * the person backed out, or an exception for cancellation and failure. Ownership of the PNG
 * travels inside ScreenCapture, so a file named here is deleted with its capture, while the
 * portal's file stays.
 */
#include "tools/computer/ScreenGrab.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "core/util/Uuid.hpp"
#include "platform/dbus/Dbus.hpp"
#include "platform/dirs/Dirs.hpp"
#include "platform/shell/Shell.hpp"

namespace quorvant {

namespace {

// A person choosing an area may take a while, but not for ever.
constexpr auto kSelectionLimit = std::chrono::minutes(2);

constexpr const char* kNothingToCapture =
    "Capturing the screen needs the desktop portal or a screenshot program.";

// Starts with both functions empty, which grab and sampleColor read as having no picker. There is
// no lock, so setPicker has to finish before another thread starts a capture.
ScreenPicker& installedPicker() {
    static ScreenPicker picker;
    return picker;
}

Path temporaryPng() {
    return dirs::temporary() / ("quorvant-" + Uuid::random().upper() + ".png");
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether the portal answered with the person's decision; false when there is no portal to ask.
// A portal that failed, or did not answer in time, ends the run with its reason.
bool portalDecided(const dbus::PortalAnswer& answer) {
    using O = dbus::PortalAnswer::Outcome;
    // A stop of the run becomes an exception, so it can't be mistaken for the person dismissing
    // the dialog, which counts as a decision.
    if (answer.outcome == O::stopped) throw Cancelled();
    if (answer.outcome == O::failed) throw ToolError::failed(answer.error);
    return answer.outcome == O::done || answer.outcome == O::dismissed;
}

// The selection through a screenshot program writing `file`.
std::optional<ScreenCapture> grabWithProgram(const ToolContext& context) {
    struct Program {
        const char* name;
        std::vector<std::string> arguments;  // the file's path follows
    };
    // The first program found is the one used; a selection abandoned in it does not open the next.
    // The path goes last because gnome-screenshot takes it as the value of -f.
    const Program programs[] = {{"gnome-screenshot", {"-a", "-f"}}, {"maim", {"-s"}}};
    for (const Program& program : programs) {
        const std::optional<std::string> path = Shell::find(program.name);
        if (!path) continue;
        // Owned before the program starts, so a partly written file is also removed when the run
        // throws.
        ScreenCapture capture(temporaryPng(), true);
        std::vector<std::string> arguments = program.arguments;
        arguments.push_back(capture.file().string());
        Shell::Options options;
        options.timeLimit = kSelectionLimit;
        options.stop = context.stop;
        try {
            Shell::run(*path, arguments, options);
        } catch (const ShellCancelled&) {
            throw Cancelled();
        }
        std::error_code ec;
        // A run that ends without a file is taken as an abandoned selection.
        if (!std::filesystem::is_regular_file(capture.file(), ec)) return std::nullopt;
        return capture;
    }
    throw ToolError::unavailable(kNothingToCapture);
}

}  // namespace

void ScreenGrab::setPicker(ScreenPicker picker) {
    installedPicker() = std::move(picker);
}

ScreenCapture::~ScreenCapture() {
    if (ours_ && !file_.empty()) ::unlink(file_.c_str());
}

ScreenCapture::ScreenCapture(ScreenCapture&& other) noexcept
    : file_(std::move(other.file_)), ours_(other.ours_) {
    // Both members are reset so that the moved-from object's destructor leaves the file to its new
    // owner.
    other.file_.clear();
    other.ours_ = false;
}

std::optional<Path> ScreenGrab::localFile(const std::string& uri) {
    const std::string scheme = "file://";
    if (uri.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string rest = uri.substr(scheme.size());
    // "file://localhost/…" and "file:///…" both name a local file.
    if (rest.compare(0, 9, "localhost") == 0) rest.erase(0, 9);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // "%20" gives 2 * 16 + 0 = 32, a space. A percent sign without two hex digits after it is
        // kept as it stands. Since the end markers are looked for in the undecoded text, "%3F"
        // becomes a question mark in the path, while a bare one ends it.
        if (rest[i] == '%' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0 &&
            hexDigit(rest[i + 2]) >= 0) {
            path.push_back(static_cast<char>(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2])));
            i += 2;
        } else if (rest[i] == '?' || rest[i] == '#') {
            break;
        } else {
            path.push_back(rest[i]);
        }
    }
    // "%00" decodes to a NUL, where C file calls would end the path early and reach a different
    // file.
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return Path(path);
}

std::optional<ScreenCapture> ScreenGrab::grab(const ToolContext& context) {
    context.checkCancelled();
    if (const ScreenPicker& picker = installedPicker(); picker.area) {
        // If the person cancels, the destructor removes whatever the picker had already written.
        ScreenCapture capture(temporaryPng(), true);
        if (!picker.area(capture.file(), context)) return std::nullopt;
        return capture;
    }
    const dbus::PortalAnswer answer = dbus::portalScreenshot(kSelectionLimit, context.stop);
    if (portalDecided(answer)) {
        if (answer.outcome == dbus::PortalAnswer::Outcome::dismissed) return std::nullopt;
        std::optional<Path> file = localFile(answer.uri);
        if (!file)
            throw ToolError::failed("The desktop portal gave a screenshot that isn\u2019t a file.");
        return ScreenCapture(*file, false);
    }
    return grabWithProgram(context);
}

std::optional<RGB> ScreenGrab::sampleColor(const ToolContext& context) {
    context.checkCancelled();
    if (const ScreenPicker& picker = installedPicker(); picker.colour)
        return picker.colour(context);
    const dbus::PortalAnswer answer = dbus::portalPickColor(kSelectionLimit, context.stop);
    if (!portalDecided(answer))
        throw ToolError::unavailable("Picking a color on the screen needs the desktop portal.");
    if (answer.outcome == dbus::PortalAnswer::Outcome::dismissed || !answer.colour)
        return std::nullopt;
    // NaN and infinities become 0 first, because std::clamp can't bring NaN into range; a finite
    // 1.2 becomes 1.
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    const auto& c = *answer.colour;
    return RGB{unit(c[0]), unit(c[1]), unit(c[2]), 1};
}

}  // namespace quorvant
