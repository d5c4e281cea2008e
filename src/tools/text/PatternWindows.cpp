/*
 * Walks a long text in consecutive windows and runs the pattern on each alone, either handing each
 * result to a callback or packing it back into the same string. Both ways share one window walk,
 * which checks for a stop before each window, so a stop can surface between two windows.
 */
#include "tools/text/PatternWindows.hpp"

#include <cstring>

#include "base/ToolError.hpp"
#include "core/tool/TextRunStop.hpp"

namespace quorvant::patternwindows {

namespace {

constexpr std::size_t kWindow = std::size_t{1} << 20;

// Calls `each(begin, end)` for the windows of the text, in order.
template <typename Each>
void forEachWindow(std::string_view text, const CutTest& cutsAt, Each each) {
    for (std::size_t begin = 0; begin < text.size();) {
        textrun::checkStopped();
        std::size_t end = text.size();
        if (end - begin > kWindow) {
            // The cut test may read the bytes on both sides of `end`: it is at least a megabyte in
            // and still short of the text's end.
            end = begin + kWindow;
            while (end < text.size() && !cutsAt(text, end)) ++end;
        }
        each(begin, end);
        begin = end;
    }
}

}  // namespace

void replaceAll(std::string_view text, const regex::Regex& pattern, std::string_view replacement,
                const CutTest& cutsAt, const std::function<void(std::string_view)>& emit) {
    forEachWindow(text, cutsAt, [&](std::size_t begin, std::size_t end) {
        emit(pattern.replaceAll(text.substr(begin, end - begin), replacement));
    });
}

void replaceAllInPlace(std::string& text, const regex::Regex& pattern, std::string_view replacement,
                       const CutTest& cutsAt) {
    // `written` never passes `read`, as no piece outgrows its window, so unread bytes stay intact.
    // The string keeps its size until the loop ends, which keeps the walk's view of it valid.
    std::size_t written = 0;
    std::size_t read = 0;
    try {
        forEachWindow(text, cutsAt, [&](std::size_t begin, std::size_t end) {
            const std::string piece =
                pattern.replaceAll(std::string_view(text).substr(begin, end - begin), replacement);
            // Room behind what is still to be read.
            if (piece.size() > end - begin)
                throw ToolError::failed("A replacement grew the text it was to be written over.");
            std::memmove(text.data() + written, piece.data(), piece.size());
            written += piece.size();
            // Moved on only once the piece is stored, so a throw before that leaves this window
            // among the unread bytes.
            read = end;
        });
    } catch (...) {
        // A search that failed leaves the windows done and the rest as it was, one whole text.
        std::memmove(text.data() + written, text.data() + read, text.size() - read);
        // With 25 bytes, 10 read and 7 written, the 15 unread move to offset 7 and 22 remain.
        text.resize(written + text.size() - read);
        throw;
    }
    text.resize(written);
}

}  // namespace quorvant::patternwindows
