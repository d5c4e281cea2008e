// Sets the time zone (TZ) for one scope of a test and puts the old one back, so a test can run
// west of UTC or across a clock change whatever zone CTest gives it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace quorvant::testing {

class ScopedZone {
  public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        ::setenv("TZ", zone, 1);
    }
    ~ScopedZone() {
        if (old_)
            ::setenv("TZ", old_->c_str(), 1);
        else
            ::unsetenv("TZ");
    }
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

  private:
    std::optional<std::string> old_;
};

}  // namespace quorvant::testing
