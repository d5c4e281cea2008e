// One QApplication per test process, on the offscreen platform unless another is asked for,
// with the shipped fonts registered.
#pragma once

#include <QApplication>
#include <optional>
#include <string>

namespace quorvant::testing {

QApplication& ensureApp();

// Sets an environment variable for the rest of the test and restores it afterwards.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace quorvant::testing
