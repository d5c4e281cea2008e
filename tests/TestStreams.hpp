// Text streams for the tests of tools that read their input a piece at a time.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "core/tool/ResultWriter.hpp"
#include "core/tool/TextStream.hpp"
#include "core/tool/ToolValues.hpp"

namespace quorvant::test {

// Hands out the text `piece` bytes at a time, so that pieces end inside characters, lines and
// groups of digits.
class PieceStream : public TextStream {
  public:
    PieceStream(std::string_view text, std::size_t piece) : rest_(text), piece_(piece) {}
    std::size_t read(char* buffer, std::size_t capacity) override {
        const std::size_t n = std::min({capacity, piece_, rest_.size()});
        rest_.copy(buffer, n);
        rest_.remove_prefix(n);
        return n;
    }

  private:
    std::string_view rest_;
    std::size_t piece_;
};

// Keeps what a text tool passes on as it makes its result, and how many pieces it came in.
class CollectingSink : public TextSink {
  public:
    void write(std::string_view piece) override {
        text.append(piece);
        ++pieces;
    }
    std::string text;
    int pieces = 0;
};

// A text tool's result for `text` where the front end takes it as it is made: what it passed
// on, then what it returned; `passed` says how many pieces went before the end.
template <typename Tool>
std::string passedOn(const Tool& tool, const std::string& text, const std::string& mode,
                     int& passed) {
    CollectingSink sink;
    const ToolResult result = [&] {
        const textrun::SinkScope scope(&sink, &tool);
        return tool.perform(ToolInput::makeText(text), mode, tool.defaultParams(), ToolContext{});
    }();
    passed = sink.pieces;
    return sink.text + result.text();
}

// What a text tool gives for `text` read whole (or the error it throws), and read through
// pieces of each of the given sizes.
template <typename Tool>
std::string outcome(const Tool& tool, const std::string& text, const std::string& mode,
                    std::size_t piece = 0) {
    try {
        if (piece == 0) return tool.run(text, mode);
        PieceStream stream(text, piece);
        return tool.runStream(stream, mode, tool.defaultParams());
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

}  // namespace quorvant::test
