// Text-expander records: a snippet (abbreviation and expansion with placeholders), the built-in
// list, placeholder filling, and the buffer of recently typed characters that finds a match.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/json/Json.hpp"
#include "core/util/Uuid.hpp"

namespace quorvant {

struct Snippet {
    Uuid id;
    std::string abbreviation;
    std::string expansion;

    Snippet(std::string abbreviation, std::string expansion);
    Snippet(Uuid id, std::string abbreviation, std::string expansion);

    // The store this list lives in.
    static constexpr const char* kStoreName = "snippets";

    // The five built-in snippets, made once per process.
    static const std::vector<Snippet>& defaults();

    // Fills {date}, {time}, {datetime}, {iso}, {clipboard} and {uuid}, in that order.
    static std::string render(const std::string& text, std::chrono::system_clock::time_point now,
                              const std::string& clipboard);

    static std::optional<Snippet> fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const Snippet&) const = default;
};

// The last 64 user-perceived characters typed, and the snippet they end with.
class ExpanderBuffer {
  public:
    static constexpr std::size_t kCapacity = 64;

    // Takes the characters of one key press; the matching snippet, if any, empties the buffer.
    std::optional<Snippet> type(const std::string& characters,
                                const std::vector<Snippet>& snippets);
    // Overwritten before it is emptied: what was typed does not linger in freed memory.
    void reset() {
        std::fill(text_.begin(), text_.end(), '\0');
        text_.clear();
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

}  // namespace quorvant
