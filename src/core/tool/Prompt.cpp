#include "core/tool/Prompt.hpp"

#include <functional>
#include <string_view>

namespace quorvant {

namespace {

// The last prompt of the innermost watched run on this thread; its size and hash are enough to
// recognise it without keeping a copy of a long text.
thread_local PromptWatch::Mark current;

std::size_t hashOf(const std::string& text) {
    return std::hash<std::string_view>{}(text);
}

}  // namespace

std::string prompt(std::string sentence) {
    current = {true, sentence.size(), hashOf(sentence)};
    return sentence;
}

PromptWatch::PromptWatch() : outer_(current) {
    current = {};
}

PromptWatch::~PromptWatch() {
    current = outer_;
}

bool PromptWatch::returned(const std::string& result) const {
    return current.set && current.size == result.size() && current.hash == hashOf(result);
}

}  // namespace quorvant
