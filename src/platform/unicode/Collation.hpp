// The file-browser order of the user's locale: letter case and character width ignored, runs of
// digits compared by value, and a fixed order between texts that differ only in case or width.
// Canonically equivalent texts either keep a byte order or tie, so a stable sort keeps them as
// they came.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace quorvant::unicode {

class StandardCollator {
  public:
    enum class Ties { byBytes, equal };
    // The user's locale, or `locale` when given ("en", "de" …).
    explicit StandardCollator(const char* locale = nullptr, Ties ties = Ties::byBytes);
    ~StandardCollator();
    StandardCollator(const StandardCollator&) = delete;
    StandardCollator& operator=(const StandardCollator&) = delete;

    // Negative, zero or positive; zero only for texts with the same bytes, or with Ties::equal
    // for canonically equivalent texts.
    int compare(std::string_view a, std::string_view b) const;

    // Sorts stably into the order of `compare`. Each text's collation key is made once, so a
    // long list sorts far faster than by comparing texts pair by pair.
    void sort(std::vector<std::string_view>& texts) const;

  private:
    // `compare` for texts that tie at the loose level.
    int compareFiner(std::string_view a, std::string_view b) const;

    struct Impl;
    // Made and freed inside the ICU module; the program holds only an opaque pointer to it,
    // freed through the module's table.
    std::unique_ptr<Impl, void (*)(Impl*)> impl_{nullptr, nullptr};
};

}  // namespace quorvant::unicode
