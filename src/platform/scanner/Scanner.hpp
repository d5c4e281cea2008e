// Scanners through SANE: the devices attached or on the network, one open session with a device,
// its choices (feeder, resolutions), and pages written as PNG (libpng) while they are read. SANE is
// neither thread-safe nor re-entrant: a program makes every call of this layer from one thread of
// its own.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

namespace quorvant::scanner {

// A failure of the backend, worded by SANE (`sane_strstatus`) or by this layer.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Device {
    std::string name;  // "test:0": what a session opens, stable while the device is there
    std::string vendor;
    std::string model;
    bool operator==(const Device&) const = default;
};

// The backends for as long as this lives (`sane_init` … `sane_exit`); one at a time per process.
// SANE reads its configuration (SANE_CONFIG_DIR) when this is made.
class Library {
  public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Asks every backend, local and network; may take seconds. Throws Error.
    std::vector<Device> devices();
};

enum class Colour { color, gray, bw };

struct Capabilities {
    // A "source" value names a document feeder.
    bool hasFeeder = false;
    // Supported resolutions in dpi, ascending; empty when the device takes any value.
    std::vector<int> resolutions;
};

struct Settings {
    bool feeder = false;
    int resolution = 300;
    Colour colour = Colour::color;
};

// A page as written: its pixel size and how its samples were stored.
struct PageInfo {
    int width = 0;
    int height = 0;
    int channels = 1;  // 1 grey, 3 RGB
    int depth = 8;     // 1 or 8
};

// No decoded page may hold more pixels than this.
inline constexpr std::int64_t kPixelBudget = 256'000'000;

class Session {
  public:
    // Opens the device (`sane_open`). Throws Error.
    explicit Session(const std::string& deviceName);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& deviceName() const { return name_; }
    Capabilities capabilities() const;

    // Source (the feeder, duplex where offered, else the flatbed), mode and depth, resolution,
    // and the whole scan area, in that order, as the backend allows. Returns the resolution the
    // device took. Throws Error.
    int configure(const Settings& settings);

    // Starts a frame and writes it as a PNG file to `fd` row by row as the device sends it (only
    // a page of unknown length is held whole first); nothing when the feeder is empty. `stop`
    // cancels the read, which then throws Error with SANE's text for a cancelled operation.
    // Throws Error when the device or the file fails; what was written is the caller's to remove.
    std::optional<PageInfo> scanPng(int fd, std::stop_token stop = {});
    // Ends a batch of pages (`sane_cancel`), as SANE asks after the last one.
    void endBatch();

  private:
    std::string name_;
    void* handle_ = nullptr;
};

}  // namespace quorvant::scanner
