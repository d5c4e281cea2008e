// The tool page's output: what the last run gave (text, its rich view, an image, files or a
// failure), the hints before a run, and the history of generated results.
#include <QClipboard>
#include <QDesktopServices>
#include <QDrag>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "app/design/Controls.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/results/VisualOutput.hpp"
#include "app/toolpage/FileSections.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ParamControls.hpp"
#include "app/toolpage/ToolPage.hpp"
#include "app/toolpage/ToolPageHelpers.hpp"
#include "core/examples/ToolExamples.hpp"
#include "platform/dirs/Dirs.hpp"
#include "platform/locale/NumberFormat.hpp"

namespace quorvant::app {

using design::Button;
using design::ButtonStyle;
using design::Face;
using design::Token;
using namespace toolpage;

namespace {

// An image result over the checkerboard; dragging it offers the image itself.
class ImageResult : public QWidget {
  public:
    ImageResult(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        setObjectName(QStringLiteral("imageResult"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    bool hasHeightForWidth() const override { return true; }
    // The image is fitted to the width less 16 on each side, and its height is held to 328, so the
    // widget is at most 360 high. An 800 by 600 image at width 432 gets 400 by 300 and the height
    // 332. A 100 by 1000 one would need 4000 and is held to 360.
    int heightForWidth(int w) const override {
        // A null image, or a width the margins use up, gets a fixed small height. The calculation
        // below would otherwise work with a zero or negative width.
        if (image_.isNull() || w <= 32) return 64;
        const double fit = std::min<double>(
            360 - 32, double(w - 32) * image_.height() / std::max(1, image_.width()));
        return static_cast<int>(std::ceil(fit)) + 32;
    }
    QSize sizeHint() const override { return {400, heightForWidth(400)}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Checkerboard::paintRounded(p, this, rect(), 8);
        const QSizeF box(width() - 32, height() - 32);
        // Scaled to fit inside the margins in both directions, then centred. When the height is
        // the limit, the checkerboard shows at the left and right.
        const QSizeF s = QSizeF(image_.size()).scaled(box, Qt::KeepAspectRatio);
        const QRectF target(16 + (box.width() - s.width()) / 2,
                            16 + (box.height() - s.height()) / 2, s.width(), s.height());
        // Small images (pixel art, icons) stay crisp; larger ones are smoothed.
        p.setRenderHint(QPainter::SmoothPixmapTransform, image_.width() >= 128);
        p.drawImage(target, image_);
        p.setClipping(false);
        drawBox(p, QRectF(rect()), 8, Qt::transparent,
                std::make_pair(1.0, tokenColor(Token::border, this)));
    }
    void mousePressEvent(QMouseEvent* e) override { pressAt_ = e->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        // A drag starts once the pointer is 6 away from the press, counted across plus down, so a
        // click with a slight tremble doesn't start one. 4 across and 2 down is enough.
        if (!(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - pressAt_).manhattanLength() < 6)
            return;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setImageData(image_);
        // The drag takes ownership of the data, so it is not deleted here. Only a copy is offered,
        // and the result on the page stays as it is.
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

  private:
    QImage image_;
    QPoint pressAt_;
};

}  // namespace

// ---- output

std::optional<QString> ToolPage::outputSubtitle() const {
    // A batch with files in it takes precedence over the single run's state, just as buildOutput
    // shows the batch section in place of a result.
    if (runsBatches() && !batch_->order().empty()) {
        const std::size_t n = batch_->order().size();
        // Counts the file being worked on, hence one more than finished: with 2 of 5 done it reads
        // "Processing 3 of 5…". The cap keeps the last moment, with 5 finished and the batch still
        // active, from reading "6 of 5".
        if (batch_->active())
            return QStringLiteral("Processing %1 of %2\u2026")
                .arg(std::min(batch_->finished() + 1, n))
                .arg(n);
        QString text = QStringLiteral("%1 of %2 saved next to the originals")
                           .arg(batch_->succeeded().size())
                           .arg(n);
        if (const std::size_t failed = batch_->failures(); failed > 0)
            text += QStringLiteral(" \u00B7 %1 failed").arg(failed);
        return text;
    }
    const RunState& s = runner_->state();
    switch (s.kind) {
        case RunState::Kind::running:
            if (!s.fraction) return QStringLiteral("Working\u2026");
            // Cut off, not rounded, so 0.999 reads 99% and 100% appears only when the fraction has
            // reached 1.
            return QStringLiteral("Working\u2026 %1%")
                .arg(static_cast<long long>(std::trunc(*s.fraction * 100)));
        case RunState::Kind::done:
            switch (s.result->kind()) {
                case ToolResult::Kind::text:
                    if (showingExample())
                        return QStringLiteral("Result for the example \u2014 type your own above");
                    return QStringLiteral("%1 characters").arg(s.characters);
                case ToolResult::Kind::image:
                    return QStringLiteral("Image");
                case ToolResult::Kind::files:
                    return plural(s.result->files().size(), "file") + QStringLiteral(" saved");
            }
            break;
        case RunState::Kind::failed:
            return QStringLiteral("Something went wrong");
        case RunState::Kind::idle:
            // A mode that can't run here asks for no files and no run.
            if (tool_.inputKind().isFiles() && !modeNeedsModel()) {
                if (!acceptedFiles().empty() || runsWithoutFiles())
                    return QStringLiteral("Ready \u2014 press Run or Ctrl \u21A9");
                return QStringLiteral("Add files, then run");
            }
            break;
    }
    // Reached by an idle page that is not a files tool, or whose mode lacks its model. The body of
    // the card then says what to do, without a subtitle.
    return std::nullopt;
}

// Returns the page's one editor, moved into the given parent and showing the text. The page keeps
// hold of it: buildOutput takes it back before the old content is discarded, or the editor would
// go with its parent.
design::TextEditor* ToolPage::rawEditor(QWidget* parent, const QString& placeholder,
                                        const QString& text) {
    // One editor serves every result of the page: a large text is replaced in place rather than
    // torn down with a whole widget (and read back out) on the GUI thread.
    if (!rawEditor_) {
        rawEditor_ = new design::TextEditor(placeholder, false, this);
        rawEditor_->setObjectName(QStringLiteral("outputEditor"));
        // From now on a text result comes with its document set out on the worker.
        runner_->setPrepareDocument([look = rawEditor_->look()](const QString& result) {
            return design::TextEditor::prepare(result, look);
        });
    }
    rawEditor_->setParent(parent);
    rawEditor_->editor()->setPlaceholderText(placeholder);
    // Compares the strings' shared data, not their characters, so finding a large text unchanged
    // costs next to nothing. rawShown_ holds its own reference, which keeps that data alive
    // between calls. Two empty strings need not share data, so they are counted as equal
    // separately.
    if (!text.isSharedWith(rawShown_) && !(text.isEmpty() && rawShown_.isEmpty())) {
        const RunState& s = runner_->state();
        // The prepared document belongs to the run's own text. A caller that passes something
        // else, such as the empty string before a run, must not be given it and goes through
        // setPlainText.
        if (s.document && text.isSharedWith(s.text))
            rawEditor_->setDocument(s.document);
        else
            rawEditor_->editor()->setPlainText(text);
        rawShown_ = text;
    }
    rawEditor_->show();
    return rawEditor_;
}

ToolRunner::ChooseVisual ToolPage::visualChooser() const {
    // Everything the choice needs is copied now; the worker reads no page state.
    results::VisualOutput::Request request;
    request.toolID = tool_.id();
    request.mode = modeID();
    request.params = params();
    // The order of the visible parameters is handed over separately from their values.
    for (const auto& p : visibleParams()) request.paramOrder.push_back(p.id);
    const RunInput in = input();
    // Good for one call: the function is mutable because it fills in its captured request and then
    // moves it away. Text input is captured as well; for other kinds of input it stays empty.
    return [request = std::move(request),
            text = in.kind == ToolInput::Kind::text ? in.text : QString()](
               const std::string& output) mutable {
        request.output = output;
        request.input = text.toStdString();
        auto visual = std::make_shared<const results::VisualOutput>(
            results::VisualOutput::choose(std::move(request)));
        // Null stands for no visual, and the page then falls back to the raw text.
        return visual->available() ? visual : nullptr;
    };
}

// The order of the tests matters: the result is looked at only once the run is known to be done.
bool ToolPage::visualAvailable() const {
    const RunState& s = runner_->state();
    return s.kind == RunState::Kind::done && s.result->kind() == ToolResult::Kind::text &&
           s.visual && s.visual->available();
}

// Decides whether the card shows the text editor or something else. buildOutput uses it to choose
// between visual and text and to decide on a scroll area, so both choices agree. A finished text
// result for which this is false has a visual, which lets buildOutput use s.visual without a check
// of its own.
bool ToolPage::rawEditorShown() const {
    const RunState& s = runner_->state();
    switch (s.kind) {
        case RunState::Kind::done:
            return s.result->kind() == ToolResult::Kind::text && (showRaw_ || !visualAvailable());
        case RunState::Kind::failed:
            return false;
        case RunState::Kind::running:
        case RunState::Kind::idle:
            break;
    }
    // Before and during a run, a tool that runs as you type keeps its editor in place, so the
    // output area doesn't change its form with each run.
    return runsLiveNow() && tool_.inputKind().kind == InputKind::Kind::text;
}

void ToolPage::buildOutput() {
    if (!outputCard_) return;
    // The shared raw editor leaves the old content before that goes.
    if (rawEditor_) {
        rawEditor_->hide();
        rawEditor_->setParent(this);
    }
    const RunState& s = runner_->state();
    // Taken out like the editor, because one batch section is used for the whole life of the page.
    // Left inside, it would go when the old content is replaced.
    if (batchSection_) {
        batchSection_->hide();
        batchSection_->setParent(this);
    }
    if (visual_) {
        visual_->hide();
        // The built visual is kept as long as it belongs to the same choice, compared by pointer.
        // Going from Visual to Text and back therefore finds the same widget again, while a new
        // run's visual replaces it.
        if (visualFor_ == s.visual) {
            visual_->setParent(this);
        } else {
            discard(visual_);
            visual_ = nullptr;
        }
    }
    outputCard_->setSubtitle(outputSubtitle());
    clearLayout(outputCard_->trailing());
    auto* trailing = new QWidget(outputCard_);
    auto* tl = new QHBoxLayout(trailing);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    const bool live = runsLiveNow();
    const bool textOrNone = !tool_.inputKind().isFiles();
    if (showingExample() && live) tl->addWidget(new ExampleBadge(trailing));

    if (visualAvailable()) {
        auto* sw = new Segmented({QStringLiteral("Visual"), QStringLiteral("Text")},
                                 showRaw_ ? 1 : 0, trailing);
        sw->onSelect = [this](int i) {
            // Only the view changes, not the result, so the card is built again from the same run
            // state and the tool does not run.
            showRaw_ = i == 1;
            buildOutput();
        };
        tl->addWidget(sw, 0, Qt::AlignVCenter);
    }
    // In the side-by-side files page the action bar holds the run button, so it is left out here
    // and appears once. makeRunButton may also return null, and nothing is added then.
    if (!(split_ && tool_.inputKind().isFiles())) {
        if (QWidget* run = makeRunButton()) {
            run->setParent(trailing);
            tl->addWidget(run);
        }
    }
    addCopyButtons(trailing);
    outputCard_->trailing()->addWidget(trailing);
    trailing->show();

    auto* content = column(outputCard_, 12, 12);
    auto* cl = static_cast<QVBoxLayout*>(content->layout());
    const bool batchShown = runsBatches() && !batch_->order().empty();
    if (batchShown) {
        if (!batchSection_) {
            batchSection_ = new BatchSection(this);
            batchSection_->open = [this](const Path& f) { options_.open(f); };
            batchSection_->reveal = [this](const Path& f) { options_.reveal({f}); };
        }
        // Updated from the batch on every build, since the section is reused and would otherwise
        // still show the progress of the build before.
        batchSection_->update(*batch_);
        batchSection_->setParent(content);
        cl->addWidget(batchSection_);
        batchSection_->show();
    } else if (s.running() && !(s.fraction == std::nullopt && live && textOrNone)) {
        // Not reached by a live text run without a known fraction, which would flash a bar at each
        // change of the input. Where a fraction is known the bar names it, cut off as in the
        // subtitle.
        const QString label =
            s.fraction
                ? QStringLiteral("%1%").arg(static_cast<long long>(std::trunc(*s.fraction * 100)))
                : QStringLiteral("Working\u2026");
        cl->addWidget(new WorkingBar(s.fraction, label, false, content));
    }
    QWidget* body = nullptr;
    // Set when the body is the raw editor in the side-by-side arrangement. It then takes the spare
    // height itself, and the stretch at the end of the column is left out.
    bool fills = false;
    if (batchShown) {
        // The batch section stands for the result.
    } else if (s.kind == RunState::Kind::done) {
        const auto& result = *s.result;
        if (result.kind() == ToolResult::Kind::image) {
            const auto& png = result.image();
            // Data that can't be read as a PNG gives a null image. The body then stays null, and
            // the check before it is added leaves the place empty.
            QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
            if (!image.isNull()) {
                body = column(content, 0, 8);
                body->layout()->addWidget(new ImageResult(image, body));
                auto* caption = makeText(
                    QStringLiteral("%1 \u00D7 %2 \u00B7 %3 PNG \u00B7 drag it anywhere")
                        .arg(image.width())
                        .arg(image.height())
                        .arg(QString::fromStdString(
                            locale::formatByteCount(static_cast<std::int64_t>(png.size())))),
                    int(Face::regular), 11, Token::gray900, body);
                caption->setObjectName(QStringLiteral("imageCaption"));
                body->layout()->addWidget(caption);
            }
        } else if (result.kind() == ToolResult::Kind::files) {
            auto* inset = new Inset(content);
            auto* il = new QVBoxLayout(inset);
            il->setContentsMargins(0, 0, 0, 0);
            il->setSpacing(0);
            for (const auto& f : result.files()) {
                auto* row = new QWidget(inset);
                row->setFixedHeight(60);
                auto* l = new QHBoxLayout(row);
                l->setContentsMargins(12, 0, 12, 0);
                l->setSpacing(12);
                l->addWidget(new FileThumb(f, 40, row));
                auto* text = column(row, 0, 2);
                text->layout()->addWidget(makeText(QString::fromStdString(f.filename().string()),
                                                   int(Face::medium), 13, Token::gray1000, text));
                QString folder = QString::fromStdString(f.parent_path().string());
                const QString home = QString::fromStdString(dirs::home().string());
                // Shortens the home folder to "~". With the home /home/me, /home/me/Pictures
                // becomes ~/Pictures. The slash in the test keeps /home/me2 as it is, and an empty
                // home is ruled out because any absolute path would match it.
                if (!home.isEmpty() && (folder == home || folder.startsWith(home + u'/')))
                    folder = u'~' + folder.mid(home.size());
                QStringList parts;
                // An empty description is left out, so the line doesn't begin with a separator.
                if (QString meta = FileMeta::describe(f); !meta.isEmpty()) parts << meta;
                parts << folder;
                text->layout()->addWidget(makeText(parts.join(QStringLiteral(" \u00B7 ")),
                                                   int(Face::regular), 11, Token::gray900, text));
                l->addWidget(text, 1);
                auto* open = new Button(QStringLiteral("Open"), ButtonStyle::Kind::ghost, row);
                // The path is captured by value. The result that f refers into can be replaced by
                // a later run, while the button needs the path whenever it is clicked.
                connect(open, &QAbstractButton::clicked, this, [this, f] { options_.open(f); });
                auto* reveal = new Button(QStringLiteral("Reveal"), ButtonStyle::Kind::ghost, row);
                connect(reveal, &QAbstractButton::clicked, this,
                        [this, f] { options_.reveal({f}); });
                l->addWidget(open);
                l->addWidget(reveal);
                il->addWidget(row);
            }
            body = inset;
        } else if (!rawEditorShown()) {
            // Built only when no widget was kept from the build before. In this branch the run has
            // an available visual, as rawEditorShown was false for a finished text result.
            if (!visual_) {
                results::Env env;
                env.scheduler = schedule_;
                env.copy = [](const QString& text) {
                    QClipboard* board = QGuiApplication::clipboard();
                    board->clear();
                    board->setText(text);
                };
                env.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
                env.reduceMotion = options_.reduceMotion;
                visual_ = s.visual->build(env);
                visual_->setObjectName(QStringLiteral("visualOutput"));
                // Remembers which choice the widget was built from; the next buildOutput compares
                // it with the state to decide whether to keep the widget.
                visualFor_ = s.visual;
            }
            visual_->setParent(content);
            visual_->show();
            body = visual_;
        } else {
            auto* editor = rawEditor(content, QStringLiteral("No output"), s.text);
            const auto lines = static_cast<long long>(s.lines);
            // Stacked, the editor grows with its text within bounds: 5 lines give 114 and are
            // raised to 200, 20 give 384, and 40 give 744 and are held to 520. The clamp is done
            // in long long, so a very long text is cut to range before it becomes an int.
            editor->setMinimumHeight(
                split_ ? 200 : static_cast<int>(std::clamp<long long>(lines * 18 + 24, 200, 520)));
            body = editor;
            fills = split_;
        }
    } else if (s.kind == RunState::Kind::failed) {
        class Failure : public QWidget {
          public:
            using QWidget::QWidget;

          protected:
            void paintEvent(QPaintEvent*) override {
                QPainter p(this);
                drawBox(p, QRectF(rect()), 8, tokenColor(Token::red, this, 0.08),
                        std::make_pair(1.0, tokenColor(Token::red, this, 0.4)));
                const QPixmap pm =
                    design::Symbols::render("exclamationmark.circle.fill",
                                            tokenColor(Token::red, this), 16, devicePixelRatioF());
                if (!pm.isNull()) p.drawPixmap(QPointF(12, 13), pm);
            }
        };
        auto* panel = new Failure(content);
        panel->setObjectName(QStringLiteral("failure"));
        auto* l = new QHBoxLayout(panel);
        // The left margin leaves room for the painted symbol: 12 before it, 16 for its size and 8
        // between it and the message.
        l->setContentsMargins(12 + 16 + 8, 12, 12, 12);
        auto* message = makeText(s.message, int(Face::regular), 13, Token::gray1000, panel, true);
        message->setObjectName(QStringLiteral("failureMessage"));
        l->addWidget(message, 1);
        body = panel;
    } else {
        // A mode that needs a model that isn't installed promises no result and no run: the
        // place of its output says what it needs, and nothing else on the page does.
        const bool needsModel = modeNeedsModel();
        // The example of what a run would give is looked up just for an idle files tool whose mode
        // can run. While a run is going the hint further down takes the place instead.
        const auto files =
            tool_.inputKind().isFiles() && s.kind == RunState::Kind::idle && !needsModel
                ? ToolExamples::files(tool_.id(), modeID(), params())
                : std::nullopt;
        if (needsModel) {
            QString title;
            // Looks up the current mode's title for the note. If no mode has the id, the title
            // stays empty and the note in brackets stands alone.
            for (const auto& m : tool_.modes())
                if (m.id == modeID()) title = QString::fromStdString(m.title);
            auto* inset = new Inset(content);
            inset->setMinimumHeight(64);
            auto* l = new QVBoxLayout(inset);
            auto* note = makeText(
                title + QStringLiteral(" (") +
                    QString::fromUtf8(kNeedsModelNote.data(), qsizetype(kNeedsModelNote.size())) +
                    u')',
                int(Face::regular), 13, Token::gray900, inset, true);
            note->setObjectName(QStringLiteral("modeNeedsModel"));
            note->setAlignment(Qt::AlignCenter);
            l->addWidget(note);
            body = inset;
        } else if (files) {
            auto* card = new Inset(content);
            auto* l = new QVBoxLayout(card);
            l->setContentsMargins(16, 16, 16, 16);
            l->setSpacing(8);
            auto* top = new QHBoxLayout;
            top->setSpacing(8);
            top->addWidget(new ExampleBadge(card));
            top->addWidget(makeText(QStringLiteral("What you\u2019ll get"), int(Face::medium), 11,
                                    Token::gray900, card));
            top->addStretch(1);
            l->addLayout(top);
            l->addWidget(makeText(QString::fromStdString(*files), int(Face::medium), 13,
                                  Token::gray1000, card, true));
            l->addWidget(
                makeText(QStringLiteral("Saved next to the original. Originals are never changed."),
                         int(Face::regular), 11, Token::gray900, card));
            body = card;
        } else if (textOrNone && live) {
            // The same editor as for results, emptied and with another placeholder. A first result
            // is then set into a widget that is already in use.
            auto* editor = rawEditor(content, QStringLiteral("Output appears here"), QString());
            editor->setMinimumHeight(160);
            body = editor;
            fills = split_;
        } else {
            // The first match wins, so the order counts: a run in progress comes before any advice
            // to start one. The example is offered only if the tool has a sample for this mode and
            // the input is still empty.
            QString hint;
            if (s.running())
                hint = QStringLiteral("Working\u2026");
            else if (tool_.inputKind().isFiles())
                hint = QStringLiteral(
                    "Results are saved next to the originals. Originals are never changed.");
            else if (tool_.inputKind().kind == InputKind::Kind::none)
                hint = QStringLiteral("Press Run (Ctrl \u21A9).");
            else if (ToolExamples::sample(tool_.id(), modeID()) && model_.input().isEmpty())
                hint = QStringLiteral("Press Run (Ctrl \u21A9) to try it on the example.");
            else
                hint = QStringLiteral("Press Run (Ctrl \u21A9).");
            auto* inset = new Inset(content);
            inset->setMinimumHeight(64);
            auto* l = new QVBoxLayout(inset);
            auto* text = makeText(hint, int(Face::regular), 13, Token::gray900, inset, true);
            text->setObjectName(QStringLiteral("outputHint"));
            text->setAlignment(Qt::AlignCenter);
            l->addWidget(text);
            body = inset;
        }
    }
    if (body) cl->addWidget(body, fills ? 1 : 0);
    // Entry 0 is not listed, so the section needs at least two entries to have a row: a history of
    // 3 gives 2 rows.
    if (isOneOf(tool_.id(), kHistoryTools) && history_.size() >= 2) {
        auto* list = column(content, 0, 8);
        list->setObjectName(QStringLiteral("history"));
        list->layout()->addWidget(makeText(QStringLiteral("Earlier this session"),
                                           int(Face::medium), 11, Token::gray900, list));
        auto* inset = new Inset(list);
        auto* il = new QVBoxLayout(inset);
        il->setContentsMargins(0, 0, 0, 0);
        il->setSpacing(0);
        for (std::size_t i = 1; i < history_.size(); ++i) {
            auto* row = new QWidget(inset);
            row->setFixedHeight(36);
            auto* l = new QHBoxLayout(row);
            l->setContentsMargins(12, 0, 12, 0);
            auto* text = makeText(history_[i], int(Face::regular), 13, Token::gray900, row);
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The row's width doesn't follow the text, so a long entry can't widen the card or
            // push the Copy button out of it.
            text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            l->addWidget(text, 1);
            auto* copy = new Button(QStringLiteral("Copy"), ButtonStyle::Kind::ghost, row);
            // Copied for the handler, because history_ may have changed by the time the button is
            // clicked, and an index would then point at another entry.
            const QString value = history_[i];
            connect(copy, &QAbstractButton::clicked, this,
                    [value] { QGuiApplication::clipboard()->setText(value); });
            l->addWidget(copy);
            il->addWidget(row);
        }
        list->layout()->addWidget(inset);
        cl->addWidget(list);
    }
    // Takes the spare height below the content so the sections stay at the top. A filling editor
    // must not share its height with it.
    if (!fills) cl->addStretch(1);
    // Side by side the card is as tall as the window, so a long picture of a text result scrolls
    // inside it; the raw editor and the panes scroll on their own.
    QWidget* placed = content;
    // Uses the same test as the body above, so the raw editor is not wrapped in a second scroll
    // area. With panes, or on a files page, the content goes into the card directly.
    if (split_ && !rawEditorShown() && tool_.inputKind().kind == InputKind::Kind::text &&
        panes().empty()) {
        auto* scroll = new QScrollArea(outputCard_);
        scroll->setObjectName(QStringLiteral("outputScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(content);
        // The card draws the background; the scroll area would fill it with the window colour.
        content->setAutoFillBackground(false);
        // The content and the viewport each fill their own background, so both are turned off. For
        // the content this must follow setWidget(), which turns it on.
        scroll->viewport()->setAutoFillBackground(false);
        placed = scroll;
    }
    // The card receives the scroll area if there is one, otherwise the content itself. The content
    // is then shown explicitly, since a widget created under a visible parent starts hidden.
    outputCard_->setContent(placed);
    content->show();
}

}  // namespace quorvant::app
