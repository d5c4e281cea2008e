// The stop request of the text run on this thread. A text tool's `run` takes no context, so the
// runner lays the run's stop token here for the loops of long conversions to look at; the layers
// below see the same request (base/RunStop.hpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "base/RunStop.hpp"

namespace quorvant {
class Tool;
class TextSink;
}  // namespace quorvant

namespace quorvant::textrun {

// While one lives, `stopped` on this thread answers for `token`, and the run of `tool` may pass
// its result on to `sink` (resultSinkFor).
class Scope {
  public:
    explicit Scope(std::stop_token token, TextSink* sink = nullptr, const Tool* tool = nullptr);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    runstop::Scope scope_;
    TextSink* outerSink_;
    const Tool* outerTool_;
};

// The sink the result of the text run on this thread may go to as it is made, for `tool` itself
// and once: a tool that another tool runs, or a second result, gets none. Null when the front
// end takes the result whole.
TextSink* resultSinkFor(const Tool& tool);

// A text result made a piece at a time: with a sink, what gathers is passed on a large piece at
// a time, so that a result far larger than its input is never held whole; without one it is the
// whole result, as a string would be. The bytes that reach the front end are the same either way.
class ResultWriter {
  public:
    explicit ResultWriter(TextSink* sink) : sink_(sink) {}
    void append(std::string_view piece) {
        if (sink_ && text_.size() + piece.size() >= kPiece) return pass(piece);
        text_.append(piece);
    }
    void push_back(char c) {
        text_.push_back(c);
        if (sink_ && text_.size() >= kPiece) pass({});
    }
    // Room for what is to come: without a sink the whole result, with one a piece.
    void reserve(std::size_t size) { text_.reserve(sink_ ? std::min(size, kPiece + 64) : size); }
    // What has not been passed on: the whole result when there is no sink.
    std::string finish() && { return std::move(text_); }

  private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    // Passes on what has gathered, then `more`.
    void pass(std::string_view more);

    TextSink* sink_;
    std::string text_;
};

// Whether the text run on this thread has been asked to stop; false outside a run.
inline bool stopped() noexcept {
    return runstop::requested();
}
// Throws Cancelled when it has.
void checkStopped();

// For a loop whose every turn is short: looks at the stop request once every `every` turns, so
// that a loop of millions of turns ends within a moment of a stop and pays almost nothing.
class Pace {
  public:
    explicit Pace(std::uint32_t every = 4096) : every_(every), left_(every) {}
    void check() {
        if (--left_ == 0) {
            left_ = every_;
            checkStopped();
        }
    }

  private:
    std::uint32_t every_;
    std::uint32_t left_;
};

}  // namespace quorvant::textrun
