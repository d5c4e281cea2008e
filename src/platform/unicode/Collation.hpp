// The file-browser order of the user's locale: letter case and character width ignored, runs of
// digits compared by value, and a fixed order between texts that differ only in case or width.
#pragma once

#include <memory>
#include <string_view>

namespace quorvant::unicode {

class StandardCollator {
  public:
    // The user's locale, or `locale` when given ("en", "de" …).
    explicit StandardCollator(const char* locale = nullptr);
    ~StandardCollator();
    StandardCollator(const StandardCollator&) = delete;
    StandardCollator& operator=(const StandardCollator&) = delete;

    // Negative, zero or positive; zero only for texts with the same bytes.
    int compare(std::string_view a, std::string_view b) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quorvant::unicode
