/*
 * Reads place names out of compiled message catalogues and tells whether a phrase is one of them.
 * read() turns one catalogue's table of translations into a set, of() merges the English set with
 * the language's own and keeps the result behind a mutex, and known() looks a phrase up in such a
 * set. Each set also carries the word count of its longest name.
 */
#include "platform/language/PlaceNames.hpp"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

namespace quorvant::places {

namespace {

// A catalogue larger than this is no place list.
constexpr std::uintmax_t kLargestCatalogue = std::uintmax_t{64} << 20;

// Builds the value byte by byte, so the result doesn't depend on the host's byte order. Past the
// end it gives 0, which fails the magic number check for an empty file.
std::uint32_t word32(const std::string& bytes, std::size_t at, bool swapped) {
    if (at + 4 > bytes.size()) return 0;
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k)
        v |= std::uint32_t{static_cast<unsigned char>(bytes[at + k])}
             << (swapped ? 24 - 8 * k : 8 * k);
    return v;
}

std::size_t wordsIn(std::string_view name) {
    std::size_t words = 1;
    for (char c : name) words += c == ' ';
    return words;
}

}  // namespace

Names read(const Path& catalogue) {
    Names out;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(catalogue, ec);
    // A missing file sets `ec` and ends here as an empty set, without an exception.
    if (ec || size > kLargestCatalogue) return out;
    std::ifstream in(catalogue, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A GNU message catalogue: its magic number in either byte order, the count of strings and
    // where the table of translations (length, offset) stands.
    const std::uint32_t magic = word32(bytes, 0, false);
    if (magic != 0x950412de && magic != 0xde120495) return out;
    const bool swapped = magic == 0xde120495;
    const std::uint32_t count = word32(bytes, 8, swapped);
    const std::uint32_t table = word32(bytes, 16, swapped);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::size_t entry = table + std::size_t{k} * 8;
        // Later entries lie further on still, so a table cut short ends the loop, while a bad
        // entry below is only skipped.
        if (entry + 8 > bytes.size()) break;
        const std::uint32_t length = word32(bytes, entry, swapped);
        const std::uint32_t offset = word32(bytes, entry + 4, swapped);
        if (length == 0 || std::size_t{offset} + length > bytes.size()) continue;
        std::string name = bytes.substr(offset, length);
        // The catalogue's header (the translation of the empty string) names no place.
        if (name.find('\n') != std::string::npos || name.find('\0') != std::string::npos) continue;
        // Measured before the move on the next line takes the string away.
        out.longest = std::max(out.longest, wordsIn(name));
        out.names.insert(std::move(name));
    }
    return out;
}

const Names& of(const std::string& language, const Path& root) {
    static std::mutex guard;
    static std::map<std::pair<std::string, Path>, std::unique_ptr<Names>> kept;
    std::lock_guard lock(guard);
    std::unique_ptr<Names>& names = kept[{language, root}];
    // Files are read with the lock held, so a second caller waits for a finished set. A missing
    // catalogue is kept as an empty result too and isn't looked for again.
    if (!names) {
        names = std::make_unique<Names>();
        // For "en" the same catalogue is read twice, and merge() leaves the duplicates behind.
        for (const std::string& code : {std::string("en"), language}) {
            Names more = read(root / code / "LC_MESSAGES" / "geonames.mo");
            names->longest = std::max(names->longest, more.longest);
            names->names.merge(more.names);
        }
    }
    // The reference outlives the lock because a filled entry is neither changed nor removed.
    return *names;
}

// The match is exact, case and spacing included.
bool known(const Names& places, std::string_view name) {
    return places.names.count(std::string(name)) > 0;
}

}  // namespace quorvant::places
