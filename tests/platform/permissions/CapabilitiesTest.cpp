// The facts behind the permission probes, over folders the test lays out like /dev, /sys and
// /proc: video devices the user may or may not open, capture streams, the speech model.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "TestSupport.hpp"
#include "platform/permissions/Capabilities.hpp"

namespace quorvant::permissions {
namespace {

using quorvant::testing::ScratchDir;

void touch(const std::filesystem::path& file, mode_t mode = 0600) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "";
    ::chmod(file.c_str(), mode);
}

TEST(Capabilities, VideoDevicesUsableClosedOrAbsent) {
    ScratchDir root;
    const auto dev = root / "dev", sys = root / "sys";
    std::filesystem::create_directories(sys);
    EXPECT_EQ(videoDevice(dev, sys), Device::none);
    std::filesystem::create_directories(sys / "video0");
    touch(dev / "video0", 0000);
    // Root opens anything: the closed case can only be seen as another user.
    if (::geteuid() != 0) {
        EXPECT_EQ(videoDevice(dev, sys), Device::refused);
    }
    std::filesystem::create_directories(sys / "video1");
    touch(dev / "video1", 0600);
    EXPECT_EQ(videoDevice(dev, sys), Device::usable);
    // Only the kernel's video class counts, not any file named so.
    std::filesystem::remove_all(sys / "video0");
    std::filesystem::remove_all(sys / "video1");
    EXPECT_EQ(videoDevice(dev, sys), Device::none);
}

TEST(Capabilities, CaptureStreamsAndTheSpeechModel) {
    ScratchDir root;
    const auto pcm = root / "pcm";
    EXPECT_FALSE(captureSource(pcm));
    std::ofstream(pcm) << "00-00: ALC892 Analog : ALC892 Analog : playback 1\n";
    EXPECT_FALSE(captureSource(pcm));
    std::ofstream(pcm) << "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n";
    EXPECT_TRUE(captureSource(pcm));

    EXPECT_FALSE(speechModel(root.path()));
    touch(root / "var/lib/dpkg/info/pocketsphinx-en-us.list");
    EXPECT_TRUE(speechModel(root.path()));
}

}  // namespace
}  // namespace quorvant::permissions
