// Screen recording on an X server of the test's own (Xvfb) with a sound server of its own
// (with-pulse.sh: a silent output and a sine wave as the microphone); ffprobe reads the movies.
#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "TestSupport.hpp"
#include "VirtualDisplay.hpp"
#include "platform/media/ScreenRecording.hpp"

namespace quorvant::screenrec {
namespace {

using quorvant::testing::errorMessage;
using quorvant::testing::runProgram;
using quorvant::testing::ScratchDir;
using quorvant::testing::VirtualDisplay;

// Sets an environment variable for the rest of the scope and restores it afterwards.
class ScopedEnv {
  public:
    // Keeps the current value before overwriting it, since the pointer from getenv may not outlive
    // the setenv that follows.
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
        ::setenv(name, value.c_str(), 1);
    }
    // A variable that was absent is removed again instead of being left as an empty string,
    // because code that tests getenv for null sees the two differently. Guards in one scope are
    // undone in reverse order.
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

  private:
    // An owned copy, so the destructor doesn't depend on the caller's pointer still being valid.
    std::string name_;
    // Empty means the variable did not exist before; a variable set to "" is held as an empty
    // string.
    std::optional<std::string> old_;
};

// The server starts on the first call and is then shared until the program ends. Tests check for
// an empty name first, which they report as Xvfb being absent.
const std::string& display() {
    static VirtualDisplay x;
    return x.display();
}

// The 640 by 480 area is what the probe in the first test expects as the video's width and height,
// so the two must change together.
Options options(const std::filesystem::path& file, bool mic, bool system) {
    Options o;
    o.display = display();
    o.area = {0, 0, 640, 480};
    o.file = file;
    o.withMic = mic;
    o.withSystemAudio = system;
    return o;
}

// ffprobe's view of the streams, one "codec_name=…|codec_type=…|width=…|height=…" line each, and
// the container's duration.
std::string probe(const std::filesystem::path& file) {
    return runProgram("/usr/bin/ffprobe",
                      {"-v", "error", "-show_entries",
                       "stream=codec_name,codec_type,width,height:format=duration", "-of",
                       "compact=p=0", file.string()})
        .out;
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Skips the 9 characters of "duration=" and lets stod stop at the first character that isn't part
// of the number. Output without a duration gives 0, which fails the lower bound in the caller; a
// value that isn't a number makes stod throw.
double durationOf(const std::string& probed) {
    const auto at = probed.find("duration=");
    return at == std::string::npos ? 0 : std::stod(probed.substr(at + 9));
}

// The listing opens a descriptor of its own, which is counted as well. Results are therefore good
// for comparing with one another, not as exact totals.
int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(ScreenRecording, RecordsTheAreaWithEachSoundAsAskedIntoAQuickTimeMovie) {
    ASSERT_FALSE(display().empty()) << "no Xvfb";
    ASSERT_NE(std::getenv("PULSE_SERVER"), nullptr) << "run through tests/with-pulse.sh";
    struct Case {
        bool mic, system;
        int audioTracks;
    };
    // A new scratch folder for each case keeps the file name free, as start refuses a file that
    // already exists.
    for (const Case c : {Case{true, true, 2}, Case{false, false, 0}, Case{true, false, 1}}) {
        SCOPED_TRACE(std::to_string(c.mic) + std::to_string(c.system));
        ScratchDir dir;
        const auto file = dir / "Screen Recording.mov";
        auto recording = Recording::start(options(file, c.mic, c.system));
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(recording->file(), file);
        // Two seconds of recording lie behind the limits below: more than 20 frames, and a
        // duration between 1.5 and 3.5 seconds to leave room for slow starts and stops.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        recording->stop();
        EXPECT_GT(recording->framesKept(), 20);

        const std::string probed = probe(file);
        // The text is matched as one run, so it depends on the order in which ffprobe prints the
        // fields.
        EXPECT_EQ(countOf(probed, "codec_name=h264|codec_type=video|width=640|height=480"), 1)
            << probed;
        EXPECT_EQ(countOf(probed, "codec_name=aac|codec_type=audio"), c.audioTracks) << probed;
        // Counts streams of whatever codec, so a track in another format or one nobody asked for
        // fails here although the two checks above pass.
        EXPECT_EQ(countOf(probed, "codec_type="), 1 + c.audioTracks) << probed;
        EXPECT_GT(durationOf(probed), 1.5) << probed;
        EXPECT_LT(durationOf(probed), 3.5) << probed;
    }
}

TEST(ScreenRecording, AFailedStartThrowsAndLeavesNoFileAndNeverTouchesAnExistingOne) {
    ASSERT_FALSE(display().empty()) << "no Xvfb";
    ScratchDir dir;

    const auto existing = dir.write("Screen Recording.mov", "someone else’s movie");
    EXPECT_EQ(errorMessage([&] { Recording::start(options(existing, true, true)); }),
              "The file already exists");
    // Read back after the refused start, to show that the old content was neither truncated nor
    // replaced.
    std::ifstream in(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "someone else’s movie");

    struct Case {
        std::string display;
        Area area;
        std::string error;
    };
    // One case each for a display that can't be opened, an area larger than the screen and an area
    // of zero width. The file must be absent after all three.
    for (const Case& c : {Case{":97", {0, 0, 640, 480}, "Can’t open the display :97"},
                          Case{display(), {0, 0, 5000, 5000}, "The area is outside the screen"},
                          Case{display(), {0, 0, 0, 480}, "The area to record is empty"}}) {
        SCOPED_TRACE(c.error);
        Options o = options(dir / "new.mov", false, false);
        o.display = c.display;
        o.area = c.area;
        EXPECT_EQ(errorMessage([&] { Recording::start(o); }), c.error);
        EXPECT_FALSE(std::filesystem::exists(o.file));
    }

    // The sound server gone: the microphone can't be opened and the movie isn't left behind.
    ScopedEnv noServer("PULSE_SERVER", "unix:" + (dir / "no-such-socket").string());
    const auto file = dir / "silent.mov";
    EXPECT_EQ(errorMessage([&] { Recording::start(options(file, true, false)); }),
              "Can’t open the microphone");
    EXPECT_FALSE(std::filesystem::exists(file));
}

// A write that fails while recording (here: the file size limit, as a full disk would) is told
// once, and the display, the sound server, the encoders and the file are let go before it is.
TEST(ScreenRecording, AFailureWhileRecordingIsToldOnceWithEverythingReleased) {
    ASSERT_FALSE(display().empty()) << "no Xvfb";
    ScratchDir dir;
    const auto file = dir / "Screen Recording.mov";
    // Counted after display() has started the shared server, so descriptors held by that server
    // are already in the number and don't look like a leak later.
    const int before = openDescriptors();

    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. When it is ignored, a write past the limit fails with
    // an error the recorder can report.
    auto* oldSignal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Lowers just the soft limit to 48 KiB. The hard limit stays, as an unprivileged process
    // couldn't raise it again afterwards.
    small.rlim_cur = 48 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);

    std::mutex m;
    std::vector<std::string> reasons;
    // -1 means nothing has been told yet; a real count is 0 or more.
    std::atomic<int> descriptorsThen{-1};
    auto recording = Recording::start(options(file, true, true));
    recording->onFailure([&](const std::string& reason) {
        descriptorsThen = openDescriptors();
        std::lock_guard lock(m);
        reasons.push_back(reason);
    });
    // Waits up to 300 × 50 ms, 15 seconds, and ends as soon as the callback has stored its count.
    for (int i = 0; i < 300 && descriptorsThen < 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldSignal);

    // The assertions come after the limit and the signal handler are restored, because a failing
    // ASSERT returns at once and would leave both changed for later tests.
    ASSERT_GE(descriptorsThen, 0) << "no failure was told";
    EXPECT_EQ(descriptorsThen, before);
    EXPECT_NO_THROW(recording->stop());
    std::lock_guard lock(m);
    // Comparing the whole list checks the wording and that the failure was told a single time.
    EXPECT_EQ(reasons, std::vector<std::string>{"Couldn’t write the movie"});
    // Unlike a failed start, a failure during recording leaves the part already written.
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(ScreenRecording, NeedsAnX11Session) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* session;
        bool available;
    };
    // A null stands for an unset variable. Without DISPLAY the answer is no, even when the session
    // type says x11, and a session type of wayland rules it out although DISPLAY is set. The last
    // case shows that WAYLAND_DISPLAY alone doesn't.
    for (const Case& c :
         {Case{nullptr, "wayland-0", nullptr, false}, Case{":1", "wayland-0", "wayland", false},
          Case{nullptr, nullptr, "x11", false}, Case{":1", nullptr, "x11", true},
          Case{":1", "wayland-0", nullptr, true}}) {
        SCOPED_TRACE(std::string(c.display ? c.display : "-") + (c.wayland ? c.wayland : "-") +
                     (c.session ? c.session : "-"));
        // These guards are here for their restoring; the empty values are replaced or unset just
        // below. Being inside the loop, they put the real environment back before the next case.
        ScopedEnv d("DISPLAY", ""), w("WAYLAND_DISPLAY", ""), s("XDG_SESSION_TYPE", "");
        for (auto [name, value] :
             {std::pair{"DISPLAY", c.display}, std::pair{"WAYLAND_DISPLAY", c.wayland},
              std::pair{"XDG_SESSION_TYPE", c.session}}) {
            // setenv must not be given a null value, so null takes the unsetenv path.
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        const auto reason = unavailableReason();
        if (c.available)
            EXPECT_EQ(reason, std::nullopt);
        else
            EXPECT_EQ(reason, "Screen recording needs an X11 session.");
    }
}

}  // namespace
}  // namespace quorvant::screenrec
