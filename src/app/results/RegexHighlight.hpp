// The regular-expression tool's input with every match of its pattern marked, the match count and
// the tool's own result lines. The matching runs on a worker under the regex layer's time limit,
// so a pattern that backtracks without end never holds up the window.
#pragma once

#include <QString>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

#include "app/results/Chips.hpp"
#include "app/results/ResultKit.hpp"
#include "app/results/ShapeViews.hpp"

namespace quorvant::app::results {

class RegexHighlight : public QWidget {
  public:
    // At most this many ranges are marked; the count still counts every match.
    static constexpr std::size_t markCap = 10000;
    // Match-engine steps one attempt may take, as the tool itself allows.
    static constexpr int timeLimit = 1500;

    struct Found {
        std::size_t count = 0;
        std::vector<std::pair<int, int>> ranges;  // UTF-16 [begin, end) of the marked matches
        bool operator==(const Found&) const = default;
    };
    // Every match of `pattern` in `text`; a pattern that does not compile or runs past the time
    // limit finds nothing. Any thread.
    static Found find(const std::string& text, const std::string& pattern, bool ignoreCase,
                      bool multiline, int limit = timeLimit);
    static QString countText(std::size_t count);
    // The tool's lines without empty ones and its count line.
    static std::vector<std::string> outputLines(const std::string& output);

    RegexHighlight(const std::string& text, const std::string& pattern, bool ignoreCase,
                   bool multiline, const std::string& output, Env env, QWidget* parent = nullptr);
    bool finished() const { return finished_; }
    const Found& found() const { return found_; }
    Pill* pill() const { return pill_; }
    QString flagsText() const { return flags_->text(); }
    Text* body() const { return body_; }
    CopyList* list() const { return list_; }

  private:
    void show(Found found);
    QString text_;
    Found found_;
    bool finished_ = false;
    QWidget* header_;
    Pill* pill_ = nullptr;
    Text* flags_;
    Text* body_;
    CopyList* list_ = nullptr;
};

}  // namespace quorvant::app::results
