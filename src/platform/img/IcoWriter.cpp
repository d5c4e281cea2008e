// ICO files of our own: entries holding PNGs, which every reader since Windows Vista takes.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "platform/img/ImgVips.hpp"

namespace quorvant::imgvips {

namespace {

void put16(std::string& out, unsigned v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

}  // namespace

void writeIco(const vips::VImage& image, const Path& to) {
    // The format stores each side in one byte (0 meaning 256), so larger images are fitted in.
    vips::VImage x = image;
    const int longer = std::max(x.width(), x.height());
    if (longer > 256) {
        const double scale = 256.0 / longer;
        vips::VImage pre = withAlpha(x).premultiply();
        x = pre.resize(scale).unpremultiply().cast(VIPS_FORMAT_UCHAR);
    }
    std::vector<std::uint8_t> data = png(x);
    if (data.empty()) throw vips::VError("PNG encoding failed");
    std::string out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon
    put16(out, 1);  // one entry
    out.push_back(static_cast<char>(x.width() >= 256 ? 0 : x.width()));
    out.push_back(static_cast<char>(x.height() >= 256 ? 0 : x.height()));
    out.push_back(0);  // no palette
    out.push_back(0);  // reserved
    put16(out, 1);     // colour planes
    put16(out, 32);    // bits per pixel
    put32(out, static_cast<std::uint32_t>(data.size()));
    put32(out, 6 + 16);  // the PNG follows the one directory entry
    out.append(reinterpret_cast<const char*>(data.data()), data.size());
    std::ofstream file(to, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    file.close();
    if (!file) throw vips::VError("Writing the icon failed");
}

}  // namespace quorvant::imgvips

namespace quorvant {

std::vector<std::uint8_t> Img::icoData(const std::vector<Image>& images) {
    if (images.empty() || images.size() > 0xffff) return {};
    std::vector<std::vector<std::uint8_t>> entries;
    for (const Image& image : images) {
        if (image.width() > 256 || image.height() > 256) return {};
        entries.push_back(imgvips::png(imgvips::unwrap(image)));
        if (entries.back().empty()) return {};
    }
    std::string out;
    imgvips::put16(out, 0);  // reserved
    imgvips::put16(out, 1);  // an icon
    imgvips::put16(out, static_cast<unsigned>(images.size()));
    std::uint64_t offset = 6 + 16 * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        out.push_back(static_cast<char>(w >= 256 ? 0 : w));
        out.push_back(static_cast<char>(h >= 256 ? 0 : h));
        out.push_back(0);         // no palette
        out.push_back(0);         // reserved
        imgvips::put16(out, 1);   // colour planes
        imgvips::put16(out, 32);  // bits per pixel
        imgvips::put32(out, static_cast<std::uint32_t>(entries[i].size()));
        imgvips::put32(out, static_cast<std::uint32_t>(offset));
        offset += entries[i].size();
        if (offset > 0xffffffffu) return {};
    }
    std::vector<std::uint8_t> bytes(out.begin(), out.end());
    for (const auto& e : entries) bytes.insert(bytes.end(), e.begin(), e.end());
    return bytes;
}

}  // namespace quorvant
