/*
 * Finds the matches of a pattern on a pool thread and shows them as highlighted spans in the text.
 * The constructor first builds the whole view with the unmarked text, then starts the search; the
 * result returns to the main thread, where show stores it, adds the count and rewrites the body.
 * Only the static search function runs on the worker, on copies of its inputs, so the widget's
 * fields need no lock. Until show has run, the pill is null and the found matches are empty.
 */
#include "app/results/RegexHighlight.hpp"

#include <QHBoxLayout>
#include <QPointer>
#include <QTextBoundaryFinder>
#include <QThreadPool>
#include <QVBoxLayout>
#include <exception>

#include "app/OnMain.hpp"
#include "app/design/Controls.hpp"
#include "platform/regex/Regex.hpp"

namespace quorvant::app::results {

RegexHighlight::Found RegexHighlight::find(const std::string& text, const std::string& pattern,
                                           bool ignoreCase, bool multiline, int limit) {
    Found found;
    regex::Options options;
    options.caseInsensitive = ignoreCase;
    options.multiline = multiline;
    options.timeLimit = limit;
    const auto compiled = regex::Regex::tryCompile(pattern, options);
    if (!compiled) return found;
    try {
        compiled->forEachMatch(
            text,
            [&found](const regex::Match& m) {
                ++found.count;
                const auto& g = m.groups.front();
                // Group 0 is the whole match. An empty match is counted but has nothing to mark,
                // so the count can exceed the number of ranges even below the cap.
                if (found.ranges.size() < markCap && g.end16 > g.begin16) {
                    found.ranges.emplace_back(g.begin16, g.end16);
                }
                return true;
            },
            regex::GroupText::offsetsOnly);
    } catch (const std::exception&) {
        // Past the time limit: shown as for a pattern that does not compile.
        return Found{};
    }
    return found;
}

QString RegexHighlight::countText(std::size_t count) {
    // Only 1 takes the singular: "0 matches", "1 match", "2 matches".
    return QString::number(static_cast<qulonglong>(count)) + QStringLiteral(" match") +
           (count == 1 ? QString() : QStringLiteral("es"));
}

std::vector<std::string> RegexHighlight::outputLines(const std::string& output) {
    // Compiled on the first call and shared by later ones.
    static const regex::Regex countLine("^\\d+ match(es)?$");
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A last line without a line break ends at the text's size. For "a\n1 match", of size 9, the
    // pieces start at 0 and 2; the next start is 10, which ends the loop, and only "a" is kept.
    while (start <= output.size()) {
        const std::size_t end = std::min(output.find('\n', start), output.size());
        std::string piece = output.substr(start, end - start);
        if (!piece.empty() && !countLine.matchesWhole(piece)) lines.push_back(std::move(piece));
        start = end + 1;
    }
    return lines;
}

RegexHighlight::RegexHighlight(const std::string& text, const std::string& pattern, bool ignoreCase,
                               bool multiline, const std::string& output, Env env, QWidget* parent)
    : QWidget(parent), text_(qs(text)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    header_ = new QWidget;
    auto* head = new QHBoxLayout(header_);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    QString flags = QStringLiteral("/") + qs(pattern) + QStringLiteral("/");
    if (ignoreCase) flags += QLatin1Char('i');
    if (multiline) flags += QLatin1Char('m');
    flags_ = new Text(flags, Face::medium, 11, Token::gray900);
    head->addWidget(flags_);
    head->addStretch(1);
    layout->addWidget(header_);

    auto* card = new Inset;
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(16, 16, 16, 16);
    // Unmarked until the worker has the matches.
    body_ = new Text(QString(), Face::regular, 13, Token::gray1000, true, true);
    body_->setTextFormat(Qt::RichText);
    body_->setText(QStringLiteral("<span style=\"white-space:pre-wrap\">") + text_.toHtmlEscaped() +
                   QStringLiteral("</span>"));
    inner->addWidget(body_);
    layout->addWidget(card);

    if (!output.empty()) {
        layout->addWidget(new design::Label(QStringLiteral("Matches")));
        list_ = new CopyList(outputLines(output), std::move(env));
        layout->addWidget(list_);
    }

    // The view may be closed while the search runs. The worker just passes this pointer along; it
    // is tested on the main thread, where widgets are destroyed, so the view cannot vanish between
    // the test and the call.
    QPointer<RegexHighlight> self(this);
    QThreadPool::globalInstance()->start([self, text, pattern, ignoreCase, multiline] {
        Found found = find(text, pattern, ignoreCase, multiline);
        onMain([self, found = std::move(found)]() mutable {
            if (self) self->show(std::move(found));
        });
    });
}

void RegexHighlight::show(Found found) {
    found_ = std::move(found);
    finished_ = true;
    pill_ = new Pill(countText(found_.count), found_.count > 0 ? Token::blue : Token::red);
    // Index 0 puts the count ahead of the flags and the stretch added by the constructor.
    static_cast<QHBoxLayout*>(header_->layout())->insertWidget(0, pill_);
    // A range that would split a character is left unmarked.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text_);
    // Ranges count UTF-16 units, as QString does, so they index the text directly, but an end may
    // fall inside a surrogate pair or between a letter and its combining accent.
    auto whole = [&](int at) {
        if (at < 0 || at > text_.size()) return false;
        graphemes.setPosition(at);
        return graphemes.isAtBoundary();
    };
    // Blue at a quarter strength over the card it lies on.
    const QColor blue = tokenColor(Token::blue, this);
    const QColor under = tokenColor(Token::background200, this);
    // The mix gives an opaque colour because the name written into the style has no alpha.
    // Channels of 200 over 100 give (200 * 25 + 100 * 75) / 100 = 125.
    const auto mix = [](int a, int b) { return (a * 25 + b * 75) / 100; };
    const QColor mark(mix(blue.red(), under.red()), mix(blue.green(), under.green()),
                      mix(blue.blue(), under.blue()));
    const QString open =
        QStringLiteral("<span style=\"background-color:%1; text-decoration:underline\">")
            .arg(mark.name());
    QString html = QStringLiteral("<span style=\"white-space:pre-wrap\">");
    int at = 0;
    for (const auto& [begin, end] : found_.ranges) {
        // A skipped range leaves the position where it is, so its characters are written with the
        // next plain piece and no text is lost.
        if (begin < at || !whole(begin) || !whole(end)) continue;
        // Pieces are escaped after cutting, since escaping first would shift the offsets. With
        // "abcd" and the range 1 to 3, this writes "a", then the marked "bc", and the rest after
        // the loop is "d".
        html += text_.mid(at, begin - at).toHtmlEscaped();
        html += open + text_.mid(begin, end - begin).toHtmlEscaped() + QStringLiteral("</span>");
        at = end;
    }
    html += text_.mid(at).toHtmlEscaped() + QStringLiteral("</span>");
    body_->setText(html);
}

}  // namespace quorvant::app::results
