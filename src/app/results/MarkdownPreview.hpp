// A Markdown text shown formatted, line by line: headings, list items, quotes, rules and
// paragraphs, with inline emphasis, code, strikethrough and links. Only web and mail links open;
// any other link is shown as its text.
#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/results/ResultKit.hpp"

class QUrl;

namespace quorvant::app::results {

class MarkdownPreview : public QWidget {
  public:
    struct Block {
        enum class Kind { space, heading3, heading2, heading1, rule, item, quote, paragraph };
        Kind kind = Kind::space;
        QString text;    // the Markdown still to be read inline; empty for space and rule
        int indent = 0;  // points, list items only
        bool operator==(const Block&) const = default;
    };

    // The block one line of the text becomes.
    static Block line(const QString& line);
    // The inline Markdown of `text` as rich text for a label: emphasis, strong, code spans,
    // strikethrough, links and escapes; text that does not read as one paragraph is shown as
    // written.
    static QString inlineHtml(const QString& text, const QColor& linkColor = QColor());
    // Only http, https and mailto links open.
    static bool opens(const QUrl& url);

    MarkdownPreview(const QString& markdown, const std::optional<QString>& caption, Env env,
                    QWidget* parent = nullptr);
    const std::vector<Block>& blocks() const { return blocks_; }
    // The labels of the document, one per text block, in order.
    const std::vector<QLabel*>& labels() const { return labels_; }
    // What a click on a link does.
    void activate(const QString& link);
    Text* caption() const { return caption_; }

  protected:
    // Links take the palette's blue of the appearance the preview is drawn in.
    void paintEvent(QPaintEvent*) override;

  private:
    Env env_;
    QColor linkColor_;
    std::vector<QString> sources_;  // the inline Markdown of each label
    std::vector<Block> blocks_;
    std::vector<QLabel*> labels_;
    Text* caption_ = nullptr;
};

}  // namespace quorvant::app::results
