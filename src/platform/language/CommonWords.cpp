/*
 * Answers whether a word is in a list by loading that list into a hash set on first use and
 * testing the lower-cased word against it. Sets are kept per path behind a mutex, and later calls
 * reuse them.
 */
#include "platform/language/CommonWords.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

namespace quorvant::commonwords {

namespace {

// A list larger than this is no word list.
constexpr std::uintmax_t kLargestList = std::uintmax_t{32} << 20;

std::unordered_set<std::string> read(const Path& list) {
    std::unordered_set<std::string> words;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(list, ec);
    if (ec || size > kLargestList) return words;
    std::ifstream in(list, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // With CRLF line ends, a leftover "\r" would keep every word from matching.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Words the list writes capitalised are names, or words only their names are.
        if (!line.empty() && line[0] >= 'a' && line[0] <= 'z') words.insert(std::move(line));
    }
    return words;
}

}  // namespace

bool common(std::string_view word, const Path& list) {
    static std::mutex guard;
    static std::map<Path, std::unique_ptr<const std::unordered_set<std::string>>> kept;
    const std::unordered_set<std::string>* words = nullptr;
    {
        std::lock_guard lock(guard);
        auto& held = kept[list];
        // Reading under the lock keeps two first callers from loading the same list twice.
        if (!held) held = std::make_unique<const std::unordered_set<std::string>>(read(list));
        // Usable after unlocking, because entries are never removed or changed.
        words = held.get();
    }
    std::string small(word);
    for (char& c : small)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return words->count(small) > 0;
}

}  // namespace quorvant::commonwords
