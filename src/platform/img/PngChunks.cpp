#include "platform/img/PngChunks.hpp"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

namespace quorvant::imgpng {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);

struct Chunk {
    std::size_t offset;  // of its length field
    std::size_t size;    // the whole chunk: length, type, data and CRC
    std::string_view type;
    std::string_view data;
};

std::uint32_t bigEndian(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

std::optional<std::string> contents(const Path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.compare(0, kSignature.size(), kSignature) != 0) return std::nullopt;
    return bytes;
}

// The chunks up to IEND; none when one runs past the end of the file.
std::optional<std::vector<Chunk>> chunks(std::string_view bytes) {
    std::vector<Chunk> out;
    std::size_t at = kSignature.size();
    while (at + 12 <= bytes.size()) {
        const std::size_t length = bigEndian(bytes.data() + at);
        if (length > bytes.size() - at - 12) return std::nullopt;
        Chunk c{at, length + 12, bytes.substr(at + 4, 4), bytes.substr(at + 8, length)};
        out.push_back(c);
        at += c.size;
        if (c.type == "IEND") return out;
    }
    return std::nullopt;
}

// A text chunk other than the EXIF profile exiv2 writes into one ("Raw profile type exif" or
// "…APP1"): by then the profile holds the orientation alone. The time of the last change (tIME)
// goes as well: it tells when the picture was edited.
bool removable(const Chunk& c) {
    if (c.type == "tIME") return true;
    if (c.type != "tEXt" && c.type != "zTXt" && c.type != "iTXt") return false;
    const std::string_view keyword = c.data.substr(0, c.data.find('\0'));
    return keyword != "Raw profile type exif" && keyword != "Raw profile type APP1";
}

bool rewritten(const Path& file, const std::string& bytes) {
    std::ofstream to(file, std::ios::binary | std::ios::trunc);
    to.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    to.close();
    return static_cast<bool>(to);
}

std::string bigEndian32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// A chunk of `type` holding `data`, with its length and checksum.
std::string chunk(std::string_view type, std::string_view data) {
    std::string typed(type);
    typed += data;
    const auto crc = ::crc32(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typed.data()),
                             static_cast<uInt>(typed.size()));
    return bigEndian32(static_cast<std::uint32_t>(data.size())) + typed +
           bigEndian32(static_cast<std::uint32_t>(crc));
}

// Big-endian TIFF data of one directory holding the orientation alone.
std::string orientationExif(std::uint16_t orientation) {
    std::string tiff("MM\0*\0\0\0\x08", 8);
    tiff += std::string("\0\x01", 2);                    // one entry
    tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8);  // Orientation, SHORT, one value
    tiff += {static_cast<char>(orientation >> 8), static_cast<char>(orientation), '\0', '\0'};
    tiff += std::string(4, '\0');  // no next directory
    return tiff;
}

bool isExif(const Chunk& c) {
    if (c.type == "eXIf") return true;
    if (c.type != "tEXt" && c.type != "zTXt" && c.type != "iTXt") return false;
    const std::string_view keyword = c.data.substr(0, c.data.find('\0'));
    return keyword == "Raw profile type exif" || keyword == "Raw profile type APP1";
}

}  // namespace

bool recordsResolution(const Path& file) {
    const std::optional<std::string> bytes = contents(file);
    if (!bytes) return false;
    const auto list = chunks(*bytes);
    if (!list) return false;
    for (const Chunk& c : *list) {
        // Unit 1 is the metre; unit 0 gives only the pixels' aspect ratio.
        if (c.type == "pHYs") return c.data.size() == 9 && c.data[8] == 1;
        if (c.type == "IDAT") break;
    }
    return false;
}

bool hasText(const Path& file) {
    const std::optional<std::string> bytes = contents(file);
    if (!bytes) return false;
    const auto list = chunks(*bytes);
    if (!list) return false;
    for (const Chunk& c : *list)
        if (removable(c)) return true;
    return false;
}

bool removeText(const Path& file, std::optional<std::uint16_t> orientation) {
    const std::optional<std::string> bytes = contents(file);
    if (!bytes) return false;
    const auto list = chunks(*bytes);
    if (!list) return false;
    std::string out(kSignature);
    bool placed = !orientation || *orientation == 1;
    for (const Chunk& c : *list) {
        if (removable(c) || isExif(c)) continue;
        if (!placed && (c.type == "IDAT" || c.type == "IEND")) {
            out += chunk("eXIf", orientationExif(*orientation));
            placed = true;
        }
        out.append(*bytes, c.offset, c.size);
    }
    return rewritten(file, out);
}

}  // namespace quorvant::imgpng
