/*
 * Splits a Markdown text at its line breaks, sorts each line into one kind of block and builds a
 * widget for it. The text of a block goes through the cmark parser, whose tree is walked to write
 * the small set of HTML tags the labels show. Since each line is parsed alone, constructs that
 * span lines, such as fenced code, are not recognised. Labels and their Markdown sources are kept
 * in step, so that painting can rebuild the ones with links when the palette's blue changes. Link
 * addresses are checked both when the HTML is written and when a link is clicked.
 */
#include "app/results/MarkdownPreview.hpp"

extern "C" {
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>
}

#include <QHBoxLayout>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>
#include <cstring>
#include <mutex>

namespace quorvant::app::results {

namespace {

bool isBlank(QChar c) {
    // The category covers more than the plain space, for example the no-break space.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

void renderChildren(cmark_node* node, QString& out, const QString& linkStyle);

// Appends the HTML of one node to the output, calling renderChildren for what is nested in it; the
// two functions recurse through each other down to the leaves.
void renderNode(cmark_node* node, QString& out, const QString& linkStyle) {
    const char* kind = cmark_node_get_type_string(node);
    const auto literal = [node] {
        const char* text = cmark_node_get_literal(node);
        // Inline HTML in the source takes this path too, so a tag typed by the user appears as
        // characters and does not reach the label as markup.
        return QString::fromUtf8(text ? text : "").toHtmlEscaped();
    };
    switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_HTML_INLINE:
            out += literal();
            return;
        case CMARK_NODE_CODE:
            out += QStringLiteral("<span style=\"font-family:monospace\">") + literal() +
                   QStringLiteral("</span>");
            return;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            // A single line of text has no breaks of its own, but inlineHtml can be called with
            // several; they are joined by spaces here.
            out += QLatin1Char(' ');
            return;
        case CMARK_NODE_EMPH:
            out += QStringLiteral("<i>");
            renderChildren(node, out, linkStyle);
            out += QStringLiteral("</i>");
            return;
        case CMARK_NODE_STRONG:
            out += QStringLiteral("<b>");
            renderChildren(node, out, linkStyle);
            out += QStringLiteral("</b>");
            return;
        case CMARK_NODE_LINK: {
            const char* url = cmark_node_get_url(node);
            const QString address = QString::fromUtf8(url ? url : "");
            // A link with another scheme, or a relative one, keeps its text and loses the anchor,
            // so there is nothing to click.
            if (MarkdownPreview::opens(QUrl(address))) {
                out += QStringLiteral("<a href=\"") + address.toHtmlEscaped() +
                       QStringLiteral("\"") + linkStyle + QStringLiteral(">");
                renderChildren(node, out, linkStyle);
                out += QStringLiteral("</a>");
            } else {
                renderChildren(node, out, linkStyle);
            }
            return;
        }
        default:
            break;
    }
    // Node types of extensions are assigned at run time and cannot be case labels, so this one is
    // recognised by its type name.
    if (kind && std::strcmp(kind, "strikethrough") == 0) {
        out += QStringLiteral("<s>");
        renderChildren(node, out, linkStyle);
        out += QStringLiteral("</s>");
        return;
    }
    // Images and anything else: their text only.
    renderChildren(node, out, linkStyle);
}

void renderChildren(cmark_node* node, QString& out, const QString& linkStyle) {
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
        renderNode(child, out, linkStyle);
    }
}

// The inlines of `text` when the whole of it reads as one paragraph.
std::optional<QString> paragraphHtml(const QByteArray& text, const QString& linkStyle) {
    // Registration is global to the process and has to come before the extension is looked up by
    // name below.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT);
    if (!parser) return std::nullopt;
    if (cmark_syntax_extension* strike = cmark_find_syntax_extension("strikethrough")) {
        cmark_parser_attach_syntax_extension(parser, strike);
    }
    cmark_parser_feed(parser, text.constData(), static_cast<size_t>(text.size()));
    cmark_node* doc = cmark_parser_finish(parser);
    // The finished tree belongs to the caller and outlives the parser, so the parser can go before
    // the tree is read.
    cmark_parser_free(parser);
    if (!doc) return std::nullopt;
    std::optional<QString> html;
    cmark_node* first = cmark_node_first_child(doc);
    // Exactly one child, and that a paragraph: "# a" gives a heading and an empty text gives no
    // child, so both return nothing and the caller tries another reading.
    if (first && !cmark_node_next(first) && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH) {
        QString out;
        renderChildren(first, out, linkStyle);
        html = out;
    }
    // The HTML holds its own copies of the node texts, so the tree can be freed before returning.
    cmark_node_free(doc);
    return html;
}

// `text` with the block marker it starts with, if any, escaped so it reads as inline text.
QString escapeLeadingMarker(const QString& text) {
    // An ordered list marker needs its delimiter escaped, not its digits: "12. a" becomes "12\.
    // a", with the backslash put in at index 2. A backslash before a digit would be shown as such.
    qsizetype i = 0;
    while (i < text.size() && text[i].isDigit()) ++i;
    if (i > 0 && i < text.size() && (text[i] == QLatin1Char('.') || text[i] == QLatin1Char(')'))) {
        return text.left(i) + QLatin1Char('\\') + text.mid(i);
    }
    // In Markdown a backslash escapes ASCII punctuation only; before any other character it would
    // stay visible, hence the limit of 128.
    if (!text.isEmpty() && text[0].unicode() < 128 && text[0].isPunct()) {
        return QLatin1Char('\\') + text;
    }
    // Qt counts characters such as "+", ">" and "`" as symbols, not punctuation, though Markdown
    // lets them be escaped as well.
    if (!text.isEmpty() && text[0].unicode() < 128 && text[0].isSymbol()) {
        return QLatin1Char('\\') + text;
    }
    return text;
}

class QuoteBlock : public QWidget {
  public:
    QuoteBlock() {
        auto* layout = new QHBoxLayout(this);
        // The left margin keeps the quoted text clear of the bar, 2 wide, that paintEvent draws at
        // the edge.
        layout->setContentsMargins(12, 0, 0, 0);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRectF(0, 0, 2, height()), tokenColor(Token::gray500, this));
    }
};

}  // namespace

bool MarkdownPreview::opens(const QUrl& url) {
    if (!url.isValid()) return false;
    // A relative address has an empty scheme and is refused by the comparison below.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

QString MarkdownPreview::inlineHtml(const QString& text, const QColor& linkColor) {
    // Without a valid colour the anchors carry no style and take the label's own link colour.
    const QString linkStyle = linkColor.isValid()
                                  ? QStringLiteral(" style=\"color:%1\"").arg(linkColor.name())
                                  : QString();
    QString html;
    // Three readings in order: as it stands, with a leading block marker escaped, and as plain
    // escaped text. For "- - a" the item text is "- a", which parses as a list; the second reading
    // makes it "\- a" and shows "- a". Text that starts with four spaces is a code block in both
    // parses and ends up in the last branch.
    if (const auto plain = paragraphHtml(text.toUtf8(), linkStyle)) {
        html = *plain;
    } else if (const auto escaped = paragraphHtml(escapeLeadingMarker(text).toUtf8(), linkStyle)) {
        html = *escaped;
    } else {
        html = text.toHtmlEscaped();
    }
    // Rich text would otherwise collapse runs of spaces.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + html +
           QStringLiteral("</span>");
}

MarkdownPreview::Block MarkdownPreview::line(const QString& line) {
    const QString t = trimBlanks(line);
    using K = Block::Kind;
    if (t.isEmpty()) return {K::space, {}, 0};
    // The space after the marks is part of each prefix, so "### a" cannot match the shorter ones
    // and the three tests exclude each other. A bare "###" matches none of them and becomes a
    // paragraph.
    if (t.startsWith(QLatin1String("### "))) return {K::heading3, t.mid(4), 0};
    if (t.startsWith(QLatin1String("## "))) return {K::heading2, t.mid(3), 0};
    if (t.startsWith(QLatin1String("# "))) return {K::heading1, t.mid(2), 0};
    if (t == QLatin1String("---") || t == QLatin1String("***")) return {K::rule, {}, 0};
    if (t.startsWith(QLatin1String("- ")) || t.startsWith(QLatin1String("* ")) ||
        t.startsWith(QLatin1String("+ "))) {
        // Counted on the untrimmed line, since trimming has removed the indent from the other
        // string. Four leading spaces give 4 * 6 = 24; a tab ends the count.
        int spaces = 0;
        while (spaces < line.size() && line[spaces] == QLatin1Char(' ')) ++spaces;
        return {K::item, t.mid(2), spaces * 6};
    }
    if (t.startsWith(QLatin1String("> "))) return {K::quote, t.mid(2), 0};
    return {K::paragraph, t, 0};
}

MarkdownPreview::MarkdownPreview(const QString& markdown, const std::optional<QString>& caption,
                                 Env env, QWidget* parent)
    : QWidget(parent), env_(withDefaults(std::move(env))) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (caption) {
        caption_ = new Text(*caption, Face::medium, 11, Token::gray900);
        layout->addWidget(caption_);
    }
    auto* document = new Inset;
    auto* column = new QVBoxLayout(document);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    layout->addWidget(document);

    // Creates the label of a text block and records it together with its source. Both lists grow
    // by one per call, because paintEvent pairs them by index.
    auto label = [this](const Block& block, Face face, qreal size, Token color) {
        auto* l = new Text(QString(), face, size, color, true, true);
        l->setTextFormat(Qt::RichText);
        l->setText(inlineHtml(block.text));
        sources_.push_back(block.text);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        // Qt must not open links itself: the click has to arrive in activate, which checks the
        // address and uses the environment's opener.
        l->setOpenExternalLinks(false);
        connect(l, &QLabel::linkActivated, this, [this](const QString& link) { activate(link); });
        labels_.push_back(l);
        return l;
    };
    using K = Block::Kind;
    // An empty text still splits into one empty piece, so it yields a single space block.
    for (const QString& raw : markdown.split(QLatin1Char('\n'))) {
        const Block block = line(raw);
        blocks_.push_back(block);
        switch (block.kind) {
            case K::space: {
                auto* gap = new QWidget;
                // With the column's spacing of 8 above and below, an empty line puts 8 + 2 + 8 =
                // 18 between its neighbours.
                gap->setFixedHeight(2);
                column->addWidget(gap);
                break;
            }
            case K::heading3:
                column->addWidget(label(block, Face::semiBold, 14, Token::gray1000));
                break;
            case K::heading2: {
                auto* l = label(block, Face::semiBold, 18, Token::gray1000);
                l->setContentsMargins(0, 8, 0, 0);
                column->addWidget(l);
                break;
            }
            case K::heading1: {
                auto* l = label(block, Face::semiBold, 24, Token::gray1000);
                QFont f = l->font();
                f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
                l->setFont(f);
                column->addWidget(l);
                break;
            }
            case K::rule:
                column->addWidget(new Rule);
                break;
            case K::item: {
                auto* row = new QWidget;
                auto* h = new QHBoxLayout(row);
                h->setContentsMargins(block.indent, 0, 0, 0);
                h->setSpacing(8);
                h->addWidget(new Text(QStringLiteral("•"), Face::regular, 13, Token::gray900), 0,
                             Qt::AlignTop);
                // The stretch of 1 gives the text the width left over by the bullet, so wrapped
                // lines stay to the right of it.
                h->addWidget(label(block, Face::regular, 13, Token::gray1000), 1);
                column->addWidget(row);
                break;
            }
            case K::quote: {
                auto* quote = new QuoteBlock;
                quote->layout()->addWidget(label(block, Face::regular, 13, Token::gray900));
                column->addWidget(quote);
                break;
            }
            case K::paragraph:
                column->addWidget(label(block, Face::regular, 13, Token::gray1000));
                break;
        }
    }
}

void MarkdownPreview::paintEvent(QPaintEvent*) {
    const QColor blue = tokenColor(Token::blue, this);
    // The stored colour starts out invalid, so the first paint goes on and colours the links. It
    // is updated before any label changes, so a repaint caused by the new texts returns here.
    if (blue == linkColor_) return;
    linkColor_ = blue;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        // Links are written with one of these two characters, as bare addresses are not turned
        // into links by this parser setup. Other labels would come out the same, so they are not
        // parsed again.
        if (sources_[i].contains(QLatin1Char('[')) || sources_[i].contains(QLatin1Char('<'))) {
            labels_[i]->setText(inlineHtml(sources_[i], blue));
        }
    }
}

void MarkdownPreview::activate(const QString& link) {
    const QUrl url(link);
    // This method is public and can receive any string, so it does not rely on the check made when
    // the HTML was written.
    if (opens(url)) env_.openLink(url);
}

}  // namespace quorvant::app::results
