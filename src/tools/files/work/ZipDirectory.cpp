#include "tools/files/ZipDirectory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <optional>
#include <vector>

namespace quorvant::zipdirectory {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kLocator64Signature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kInZip64 = 0xFFFFFFFF;  // a 32-bit field whose value is in the zip64 extra

std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(u16(p)) | static_cast<std::uint32_t>(u16(p + 2)) << 16;
}
std::uint64_t u64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(u32(p)) | static_cast<std::uint64_t>(u32(p + 4)) << 32;
}

// The file through a window of positioned reads. Every request is checked against the file's
// size, so no field of the directory, however it lies, reads outside the file; a pointer stays
// valid until the next request.
class Reader {
  public:
    Reader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    // The `n` bytes at `pos`, or null when they lie past the file's end or can't be read.
    const std::uint8_t* at(std::uint64_t pos, std::uint64_t n) {
        if (pos > size_ || n > size_ - pos) return nullptr;
        if (pos >= start_ && pos + n <= start_ + buffer_.size())
            return buffer_.data() + (pos - start_);
        const std::uint64_t length =
            std::min<std::uint64_t>(std::max<std::uint64_t>(n, kWindow), size_ - pos);
        buffer_.resize(static_cast<std::size_t>(length));
        std::uint64_t got = 0;
        while (got < length) {
            const ssize_t r =
                ::pread(fd_, buffer_.data() + got, length - got, static_cast<off_t>(pos + got));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                buffer_.clear();
                return nullptr;
            }
            got += static_cast<std::uint64_t>(r);
        }
        start_ = pos;
        return buffer_.data();
    }

  private:
    static constexpr std::uint64_t kWindow = 256 << 10;
    int fd_;
    std::uint64_t size_;
    std::uint64_t start_ = 0;
    std::vector<std::uint8_t> buffer_;
};

struct Range {
    std::uint64_t begin;  // the local header
    std::uint64_t compressed;
};

}  // namespace

Summary read(int fd, std::uint64_t maxEntries) {
    Summary s;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 22) return s;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    Reader file(fd, size);

    // The end record sits in the last 22 bytes plus at most a 65,535-byte comment; the last
    // signature whose comment fits in the file is the record.
    const std::uint64_t tailLength = std::min<std::uint64_t>(size, 22 + 0xFFFF);
    const std::uint64_t tailStart = size - tailLength;
    const std::uint8_t* tail = file.at(tailStart, tailLength);
    if (!tail) return s;
    std::optional<std::uint64_t> end;
    for (std::uint64_t i = tailLength - 22 + 1; i-- > 0;) {
        if (u32(tail + i) == kEndSignature && i + 22 + u16(tail + i + 20) <= tailLength) {
            end = tailStart + i;
            break;
        }
    }
    if (!end) return s;
    s.found = true;
    const std::uint8_t* record = tail + (*end - tailStart);
    std::uint64_t directorySize = u32(record + 12);
    std::uint64_t directoryOffset = u32(record + 16);
    std::uint64_t directoryEnd = *end;
    if (*end >= 20) {
        const std::uint8_t* locator = file.at(*end - 20, 20);
        if (locator && u32(locator) == kLocator64Signature) {
            const std::uint64_t at = u64(locator + 8);
            const std::uint8_t* record64 = file.at(at, 56);
            if (!record64 || u32(record64) != kEnd64Signature || at >= *end) {
                s.damaged = true;
                return s;
            }
            directorySize = u64(record64 + 40);
            directoryOffset = u64(record64 + 48);
            directoryEnd = at;
        }
    }
    if (directoryOffset > directoryEnd || directorySize > directoryEnd - directoryOffset) {
        s.damaged = true;
        return s;
    }
    // Bytes in front of the zip (a self-extracting stub) shift every offset the directory gives.
    const std::uint64_t shift = directoryEnd - directoryOffset - directorySize;
    const std::uint64_t directoryStart = directoryOffset + shift;

    std::vector<Range> ranges;
    for (std::uint64_t pos = directoryStart; pos < directoryEnd;) {
        if (s.entries >= maxEntries) {
            s.tooMany = true;
            return s;
        }
        const std::uint8_t* c = directoryEnd - pos >= 46 ? file.at(pos, 46) : nullptr;
        if (!c || u32(c) != kCentralSignature) {
            s.damaged = true;
            return s;
        }
        std::uint64_t compressed = u32(c + 20);
        std::uint64_t uncompressed = u32(c + 24);
        std::uint64_t offset = u32(c + 42);
        const std::uint64_t nameLength = u16(c + 28);
        const std::uint64_t extraLength = u16(c + 30);
        const std::uint64_t recordLength = 46 + nameLength + extraLength + u16(c + 32);
        if (recordLength > directoryEnd - pos) {
            s.damaged = true;
            return s;
        }
        if (uncompressed == kInZip64 || compressed == kInZip64 || offset == kInZip64) {
            const std::uint8_t* extra = file.at(pos + 46 + nameLength, extraLength);
            for (std::uint64_t i = 0; extra && i + 4 <= extraLength;) {
                const std::uint64_t id = u16(extra + i);
                const std::uint64_t length = u16(extra + i + 2);
                if (i + 4 + length > extraLength) break;
                if (id == 0x0001) {
                    // Only the fields that overflowed are present, in this order.
                    std::uint64_t k = 0;
                    for (std::uint64_t* field : {&uncompressed, &compressed, &offset}) {
                        if (*field != kInZip64) continue;
                        if (k + 8 > length) {
                            s.damaged = true;
                            return s;
                        }
                        *field = u64(extra + i + 4 + k);
                        k += 8;
                    }
                    break;
                }
                i += 4 + length;
            }
        }
        ++s.entries;
        s.declaredBytes = uncompressed > std::numeric_limits<std::uint64_t>::max() - s.declaredBytes
                              ? std::numeric_limits<std::uint64_t>::max()
                              : s.declaredBytes + uncompressed;
        if (offset > size - shift) {
            s.damaged = true;
            return s;
        }
        ranges.push_back({offset + shift, compressed});
        pos += recordLength;
    }

    // Each entry owns its local header and its compressed data; in the order they lie in the
    // file, each must end before the next begins, and the last before the directory.
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
    std::uint64_t previousEnd = 0;
    for (const Range& range : ranges) {
        if (range.begin < previousEnd) {
            s.overlaps = true;
            return s;
        }
        const std::uint8_t* local = file.at(range.begin, 30);
        if (!local || u32(local) != kLocalSignature) {
            s.damaged = true;
            return s;
        }
        const std::uint64_t header = 30 + std::uint64_t{u16(local + 26)} + u16(local + 28);
        if (range.compressed > size || header + range.compressed > size - range.begin) {
            s.damaged = true;
            return s;
        }
        previousEnd = range.begin + header + range.compressed;
    }
    if (previousEnd > directoryStart) s.overlaps = true;
    return s;
}

}  // namespace quorvant::zipdirectory
