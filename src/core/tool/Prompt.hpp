// Tools answer some input with a short sentence instead of a result ("Enter a password."). They
// return it through `prompt`, so that a run can tell such a sentence from an answer that happens
// to read the same, and mark the result as a prompt.
#pragma once

#include <cstddef>
#include <string>

namespace quorvant {

// Returns `sentence`, noting for the run in progress on this thread that it is a prompt.
std::string prompt(std::string sentence);

// Watches one run on this thread for a prompt returned as its whole result. Runs may nest (a
// tool that runs another); each watch sees only what happened inside it.
class PromptWatch {
  public:
    PromptWatch();
    ~PromptWatch();
    PromptWatch(const PromptWatch&) = delete;
    PromptWatch& operator=(const PromptWatch&) = delete;

    // Whether `result` is a sentence that was returned through `prompt` during this watch.
    bool returned(const std::string& result) const;

    struct Mark {
        bool set = false;
        std::size_t size = 0;
        std::size_t hash = 0;
    };

  private:
    Mark outer_;
};

}  // namespace quorvant
