// Frames and pictures of small and odd sizes, each picture's pixels held in a buffer that ends
// right before a page nothing may touch: a conversion that reads or writes past the last pixel
// stops the test there, as it would damage the heap of a real run.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>

#include "TestClips.hpp"
#include "TestSupport.hpp"
#include "platform/media/Av.hpp"

using namespace quorvant;
using quorvant::testing::ClipShape;
using quorvant::testing::makeClip;
using quorvant::testing::readClip;
using quorvant::testing::ScratchDir;

namespace {

// Allocations of exactly this many bytes are fenced while it is not 0.
std::atomic<std::size_t> fencedSize{0};

struct Fenced {
    void* start = nullptr;  // the mapping
    std::size_t length = 0;
    void* block = nullptr;  // what operator new returned
};
std::mutex fencedLock;
std::array<Fenced, 256> fenced{};

// Null when every slot is taken: the allocation is then an ordinary one.
void* fencedBlock(std::size_t n) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t length = (n + page - 1) / page * page + page;
    void* start =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) throw std::bad_alloc();
    char* guard = static_cast<char*>(start) + length - page;
    ::mprotect(guard, page, PROT_NONE);
    void* block = guard - n;
    std::lock_guard hold(fencedLock);
    for (Fenced& f : fenced) {
        if (f.block) continue;
        f = {start, length, block};
        return block;
    }
    ::munmap(start, length);
    return nullptr;
}

bool releaseFenced(void* p) {
    std::lock_guard hold(fencedLock);
    for (Fenced& f : fenced) {
        if (f.block != p) continue;
        ::munmap(f.start, f.length);
        f = {};
        return true;
    }
    return false;
}

// While alive, every allocation of `bytes` bytes ends at an inaccessible page.
class Fence {
  public:
    explicit Fence(std::size_t bytes) { fencedSize = bytes; }
    ~Fence() { fencedSize = 0; }
    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;
};

}  // namespace

void* operator new(std::size_t n) {
    if (n > 0 && n == fencedSize.load())
        if (void* p = fencedBlock(n)) return p;
    if (void* p = std::malloc(n > 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    if (p && !releaseFenced(p)) std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

av::Image opaque(int width, int height) {
    av::Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i] = 200;
        image.rgba[i + 1] = 60;
        image.rgba[i + 2] = static_cast<std::uint8_t>(i / 4 % 251);
        image.rgba[i + 3] = 255;
    }
    return image;
}

bool allOpaque(const av::Image& image) {
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        if (image.rgba[i] != 255) return false;
    return true;
}

struct Shape {
    int width, height;
    const char* encoder;
    int quarterTurns;
};

// Widths that are no multiple of 16, odd sides, the smallest picture, and pictures turned by
// their display matrix.
constexpr Shape kShapes[] = {
    {2, 2, "libx264", 0},        {17, 9, "libvpx-vp9", 0}, {200, 150, "libx264", 0},
    {202, 150, "libvpx-vp9", 0}, {300, 200, "libx264", 0}, {300, 200, "libvpx-vp9", 0},
    {301, 201, "libvpx-vp9", 0}, {300, 200, "libx264", 1}, {202, 150, "libx264", 3},
};
TEST(FrameSizes, FramesOfEverySizeStayInsideTheirPicture) {
    ScratchDir dir;
    for (const Shape& s : kShapes) {
        const bool vp9 = std::string(s.encoder) == "libvpx-vp9";
        const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height) + "-" +
                                 std::to_string(s.quarterTurns) + (vp9 ? ".webm" : ".mp4");
        SCOPED_TRACE(name);
        const Path clip = makeClip(dir / name, {.seconds = 0.6,
                                                .width = s.width,
                                                .height = s.height,
                                                .fps = 10,
                                                .audio = false,
                                                .quarterTurns = s.quarterTurns,
                                                .container = vp9 ? "webm" : "mp4",
                                                .videoEncoder = s.encoder});
        ASSERT_EQ(readClip(clip).width, s.width);
        const bool swap = s.quarterTurns % 2 == 1;
        const int uw = swap ? s.height : s.width, uh = swap ? s.width : s.height;
        av::FrameReader reader(clip);
        {
            // Full size, as a poster or a folder of frames takes them.
            Fence fence(static_cast<std::size_t>(s.width) * s.height * 4);
            const av::Image frame = reader.frameAt(0.5);
            EXPECT_EQ(frame.width, uw);
            EXPECT_EQ(frame.height, uh);
            EXPECT_TRUE(allOpaque(frame));
        }
        // Scaled into a box, as a GIF or a grid takes them.
        reader.setMaxSize(65, 65);
        const double f = std::min({1.0, 65.0 / uw, 65.0 / uh});
        const auto bw = std::max(1L, std::lround(uw * f)), bh = std::max(1L, std::lround(uh * f));
        Fence fence(static_cast<std::size_t>(bw * bh * 4));
        const av::Image small = reader.frameAt(0.2);
        EXPECT_EQ(small.width, bw);
        EXPECT_EQ(small.height, bh);
        EXPECT_TRUE(allOpaque(small));
    }
}

TEST(FrameSizes, PicturesOfEverySizeAreWrittenWhole) {
    ScratchDir dir;
    for (const auto& [w, h] :
         std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {17, 9}, {202, 150}, {301, 201}}) {
        const std::string size = std::to_string(w) + "x" + std::to_string(h);
        SCOPED_TRACE(size);
        Fence fence(static_cast<std::size_t>(w) * h * 4);
        const av::Image image = opaque(w, h);
        av::writePng(dir / (size + ".png"), size + ".png", image);
        av::writeJpeg(dir / (size + ".jpg"), size + ".jpg", image, 0.85);
        {
            av::GifWriter gif(dir / (size + ".gif"), size + ".gif", 0.1);
            gif.add(image);
            gif.add(image);
            gif.finish();
        }
        for (const char* ext : {".png", ".jpg", ".gif"}) {
            const auto facts = readClip(dir / (size + ext));
            EXPECT_EQ(facts.width, w) << ext;
            EXPECT_EQ(facts.height, h) << ext;
        }
    }
}

}  // namespace
