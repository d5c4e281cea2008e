// ICNS files of our own: one PNG entry per size, under the entry types that carry PNG data, which
// every reader since 10.7 takes.
#include <map>
#include <set>

#include "platform/img/ImgVips.hpp"

namespace quorvant {

namespace {

// Most significant byte first, the order ICNS lengths need: 264 (0x00000108) goes out as 00 00 01
// 08.
void put32be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Copies exactly four characters and no terminator, so `type` must point at four or more.
void putType(std::vector<std::uint8_t>& out, const char* type) {
    out.insert(out.end(), type, type + 4);
}

}  // namespace

std::vector<std::uint8_t> Img::icnsData(const std::vector<Image>& images) {
    static const std::map<int, const char*> types = {{16, "icp4"},  {32, "icp5"},  {64, "icp6"},
                                                     {128, "ic07"}, {256, "ic08"}, {512, "ic09"},
                                                     {1024, "ic10"}};
    if (images.empty()) return {};
    std::vector<std::uint8_t> body;
    std::set<int> seen;
    for (const Image& image : images) {
        auto type = types.find(image.width());
        // One image that is not square, has a side missing from `types` or repeats an earlier side
        // empties the whole result. The insertion comes last in the condition, so `seen` records
        // only sides that passed the other tests.
        if (image.width() != image.height() || type == types.end() ||
            !seen.insert(image.width()).second)
            return {};
        std::vector<std::uint8_t> png = imgvips::png(imgvips::unwrap(image));
        if (png.empty()) return {};
        putType(body, type->second);
        // The length counts its own eight bytes of type and length: a 100-byte PNG is stored as
        // 108.
        put32be(body, static_cast<std::uint32_t>(png.size() + 8));
        body.insert(body.end(), png.begin(), png.end());
    }
    std::vector<std::uint8_t> out;
    putType(out, "icns");
    put32be(out, static_cast<std::uint32_t>(body.size() + 8));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace quorvant
