// Helpers of the business tests: a locale for one scope, and what poppler's tools read back from
// a written PDF.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "TestSupport.hpp"

namespace quorvant::testing {

class ScopedLocale {
  public:
    explicit ScopedLocale(const char* locale) {
        if (const char* old = std::getenv("LC_ALL")) old_ = old;
        ::setenv("LC_ALL", locale, 1);
    }
    ~ScopedLocale() {
        if (old_)
            ::setenv("LC_ALL", old_->c_str(), 1);
        else
            ::unsetenv("LC_ALL");
    }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

  private:
    std::optional<std::string> old_;
};

// The text of a PDF (pages `first` to `last`, 0 for all) as pdftotext reads it.
inline std::string pdfText(const std::filesystem::path& pdf, int first = 0, int last = 0) {
    std::vector<std::string> args;
    if (first) args.insert(args.end(), {"-f", std::to_string(first)});
    if (last) args.insert(args.end(), {"-l", std::to_string(last)});
    args.insert(args.end(), {pdf.string(), "-"});
    return runProgram("/usr/bin/pdftotext", args).out;
}

// The page count pdfinfo reports; -1 when it cannot read the file.
inline int pdfPages(const std::filesystem::path& pdf) {
    const std::string info = runProgram("/usr/bin/pdfinfo", {pdf.string()}).out;
    const auto at = info.find("Pages:");
    if (at == std::string::npos) return -1;
    return std::atoi(info.c_str() + at + 6);
}

inline std::string pdfInfo(const std::filesystem::path& pdf) {
    return runProgram("/usr/bin/pdfinfo", {pdf.string()}).out;
}

}  // namespace quorvant::testing
