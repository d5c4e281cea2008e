// A text result passed on as it is made, for a front end that takes it that way (the command
// line, to its standard output): a result far larger than its input is then never held whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvant {

class Tool;

// Where a text result goes as it is made. Throws ToolError when it can't take more.
class TextSink {
  public:
    virtual ~TextSink() = default;
    virtual void write(std::string_view piece) = 0;
};

namespace textrun {

// While one lives, the run of `tool` on this thread may pass its result on to `sink`
// (resultSinkFor). The runner lays it around the run.
class SinkScope {
  public:
    SinkScope(TextSink* sink, const Tool* tool);
    ~SinkScope();
    SinkScope(const SinkScope&) = delete;
    SinkScope& operator=(const SinkScope&) = delete;

  private:
    TextSink* outerSink_;
    const Tool* outerTool_;
};

// The sink the result of the run on this thread may go to as it is made, for `tool` itself and
// once: a tool that another tool runs, or a second result, gets none. Null when the front end
// takes the result whole.
TextSink* resultSinkFor(const Tool& tool);

// A text result made a piece at a time: with a sink, what gathers is passed on a large piece at
// a time; without one it is the whole result, as a string would be. The bytes that reach the
// front end are the same either way. A stop is looked at as each piece is passed on.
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
    void reserve(std::size_t size) { text_.reserve(sink_ ? std::min(size, kPiece) : size); }
    // What has not been passed on: the whole result when there is no sink.
    std::string finish() && { return std::move(text_); }

  private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    // Passes on what has gathered, then `more`.
    void pass(std::string_view more);

    TextSink* sink_;
    std::string text_;
};

}  // namespace textrun

}  // namespace quorvant
