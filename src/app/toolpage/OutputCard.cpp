/*
 * Shows the outcome of a tool's work in one card. `rebuild` picks a body from the batch or the
 * run's state, adds it under a fresh title row and hands it to the card in `place`. The raw text
 * editor, the batch section and the visual result outlive a rebuild: `keepReusedParts` moves them
 * to the page before the old content goes, and the methods that show them move them back. The
 * title row's switch sets `showRaw_` and rebuilds, and `rawEditorShown` derives from it which text
 * view is in use. Results stored by `captureHistory` are listed below the body.
 */
#include "app/toolpage/OutputCard.hpp"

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
    // The picture keeps its proportions inside a margin of 16 pixels on each side, and the whole
    // is at most 360 high. An 800 by 600 image at width 432 has 400 to fill, so 300 plus 32 gives
    // 332; an 800 by 1600 one would need 800 and is held to 328 + 32 = 360. No image, or no room
    // between the margins, gives 64.
    int heightForWidth(int w) const override {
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
        // Fitted and centred, with small images enlarged: a 100 by 100 image in a 432 by 360
        // widget has a 400 by 328 box, is drawn 328 square and starts 16 + (400 - 328) / 2 = 52
        // from the left.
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
        // A drag starts once the pointer is 6 pixels from the press, counted across plus down, so
        // 3 right and 3 down are enough; less passes for an unsteady click.
        if (!(e->buttons() & Qt::LeftButton) ||
            (e->position().toPoint() - pressAt_).manhattanLength() < 6)
            return;
        // The drag owns the data and Qt deletes the drag itself; `exec` returns once the image is
        // dropped or the drag is given up.
        auto* drag = new QDrag(this);
        auto* data = new QMimeData;
        data->setImageData(image_);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

  private:
    QImage image_;
    QPoint pressAt_;
};

// A failed run's message, on a red-tinted panel with its mark.
class Failure : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawBox(p, QRectF(rect()), 8, tokenColor(Token::red, this, 0.08),
                std::make_pair(1.0, tokenColor(Token::red, this, 0.4)));
        const QPixmap pm = design::Symbols::render(
            "exclamationmark.circle.fill", tokenColor(Token::red, this), 16, devicePixelRatioF());
        if (!pm.isNull()) p.drawPixmap(QPointF(12, 13), pm);
    }
};

// A path under the home folder as "~/…".
QString shownFolder(const Path& file) {
    QString folder = QString::fromStdString(file.parent_path().string());
    const QString home = QString::fromStdString(dirs::home().string());
    // The separator is part of the test, so with the home folder /home/me, /home/me/out becomes
    // ~/out but /home/me2 stays whole.
    if (!home.isEmpty() && (folder == home || folder.startsWith(home + u'/')))
        folder = u'~' + folder.mid(home.size());
    return folder;
}

}  // namespace

OutputCard::OutputCard(PageState& state, QWidget* page, const ToolPageOptions& options,
                       Scheduler schedule, Buttons buttons)
    : state_(state),
      page_(page),
      options_(options),
      schedule_(std::move(schedule)),
      buttons_(std::move(buttons)) {
    card_ = new SectionCard(QStringLiteral("Output"), false, page);
    card_->setObjectName(QStringLiteral("outputCard"));
}

// A batch with files in it speaks first, whatever the runner's state; otherwise the run's state
// decides. Cases without a sentence fall through to no subtitle.
std::optional<QString> OutputCard::subtitle() const {
    const BatchRunner& batch = state_.batch();
    if (state_.runsBatches() && !batch.order().empty()) {
        const std::size_t n = batch.order().size();
        // `finished() + 1` is the file being worked on: with 2 of 3 done it reads "Processing 3 of
        // 3". The cap keeps it from reading 4 of 3 if all are finished while the batch still
        // counts as active.
        if (batch.active())
            return QStringLiteral("Processing %1 of %2\u2026")
                .arg(std::min(batch.finished() + 1, n))
                .arg(n);
        QString text = QStringLiteral("%1 of %2 saved next to the originals")
                           .arg(batch.succeeded().size())
                           .arg(n);
        if (const std::size_t failed = batch.failures(); failed > 0)
            text += QStringLiteral(" \u00B7 %1 failed").arg(failed);
        return text;
    }
    const RunState& s = state_.runner().state();
    switch (s.kind) {
        case RunState::Kind::running:
            if (!s.fraction) return QStringLiteral("Working\u2026");
            // Cut, not rounded, so 0.996 shows 99% and 100% appears only at a full fraction.
            return QStringLiteral("Working\u2026 %1%")
                .arg(static_cast<long long>(std::trunc(*s.fraction * 100)));
        case RunState::Kind::done:
            switch (s.result->kind()) {
                case ToolResult::Kind::text:
                    if (state_.showingExample())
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
            if (state_.tool().inputKind().isFiles() && !state_.modeNeedsModel()) {
                if (!state_.acceptedFiles().empty() || state_.runsWithoutFiles())
                    return QStringLiteral("Ready \u2014 press Run or Ctrl \u21A9");
                return QStringLiteral("Add files, then run");
            }
            break;
    }
    return std::nullopt;
}

void OutputCard::refreshSubtitle() {
    card_->setSubtitle(subtitle());
}

// Keeps non-empty text results, newest first, for tools that keep a history; other results leave
// the list as it is.
void OutputCard::captureHistory() {
    const RunState& s = state_.runner().state();
    if (!state_.tool().keepsHistory() || s.kind != RunState::Kind::done ||
        s.result->kind() != ToolResult::Kind::text || s.text.isEmpty())
        return;
    // Only the newest entry is compared, so the same result twice in a row is kept once, while A,
    // B, A keeps all three.
    if (!history_.empty() && history_.front() == s.text) return;
    history_.insert(history_.begin(), s.text);
    if (history_.size() > PageState::historyLimit) history_.pop_back();
}

// Hands out the one shared editor, made at the first call, with `parent` as its new owner. The
// caller adds it to a layout, and `keepReusedParts` fetches it back before that parent goes.
design::TextEditor* OutputCard::rawEditor(QWidget* parent, const QString& placeholder,
                                          const QString& text) {
    if (!rawEditor_) {
        rawEditor_ = new design::TextEditor(placeholder, false, page_);
        rawEditor_->setObjectName(QStringLiteral("outputEditor"));
        // From now on a text result comes with its document set out on the worker.
        state_.runner().setPrepareDocument([look = rawEditor_->look()](const QString& result) {
            return design::TextEditor::prepare(result, look);
        });
    }
    rawEditor_->setParent(parent);
    rawEditor_->editor()->setPlaceholderText(placeholder);
    // Compares buffers, not characters, which costs the same for any length; `rawShown_` holds on
    // to its buffer, so a match means the same text. Setting it again would throw away the cursor
    // and the selection. Two empty strings may not share a buffer and are matched separately.
    if (!text.isSharedWith(rawShown_) && !(text.isEmpty() && rawShown_.isEmpty())) {
        const RunState& s = state_.runner().state();
        // The prepared document was made from `s.text`, so it is used only when that very text is
        // asked for.
        if (s.document && text.isSharedWith(s.text))
            rawEditor_->setDocument(s.document);
        else
            rawEditor_->editor()->setPlainText(text);
        rawShown_ = text;
    }
    rawEditor_->show();
    return rawEditor_;
}

bool OutputCard::visualAvailable() const {
    const RunState& s = state_.runner().state();
    return s.kind == RunState::Kind::done && s.result->kind() == ToolResult::Kind::text &&
           s.visual && s.visual->available();
}

// Tells whether text goes to the raw editor. A finished text result does so when Text is chosen or
// there is no visual to show. While running or idle, only a text tool that runs live has the
// editor waiting; after a failure the message takes its place.
bool OutputCard::rawEditorShown() const {
    const RunState& s = state_.runner().state();
    switch (s.kind) {
        case RunState::Kind::done:
            return s.result->kind() == ToolResult::Kind::text && (showRaw_ || !visualAvailable());
        case RunState::Kind::failed:
            return false;
        case RunState::Kind::running:
        case RunState::Kind::idle:
            break;
    }
    return state_.runsLiveNow() && state_.tool().inputKind().kind == InputKind::Kind::text;
}

// The order matters: reused widgets are lifted out of the old content first, the new content is
// filled from the top down, and `place` swaps it in last.
void OutputCard::rebuild() {
    const RunState& s = state_.runner().state();
    keepReusedParts(s);
    card_->setSubtitle(subtitle());
    buildTitleRow();

    auto* content = column(card_, 12, 12);
    auto* cl = static_cast<QVBoxLayout*>(content->layout());
    const bool batchShown = state_.runsBatches() && !state_.batch().order().empty();
    addProgress(content, batchShown, s);
    // With a batch, its section stands for the result.
    Body body;
    if (!batchShown) {
        switch (s.kind) {
            case RunState::Kind::done:
                body = resultBody(content, s);
                break;
            case RunState::Kind::failed:
                body = failureBody(content, s);
                break;
            case RunState::Kind::running:
            case RunState::Kind::idle:
                body = idleBody(content, s);
                break;
        }
    }
    // A body that fills takes the spare height; otherwise the stretch below takes it and the
    // content stays at the top.
    if (body.widget) cl->addWidget(body.widget, body.fills ? 1 : 0);
    // A single entry is just the latest result, so the list appears from two on.
    if (state_.tool().keepsHistory() && history_.size() >= 2) cl->addWidget(historyList(content));
    if (!body.fills) cl->addStretch(1);
    place(content);
}

// The page holds the reused widgets, hidden, between two contents; the method that needs one moves
// it in and shows it. A widget left in the old content would go with it while its pointer here
// stayed set.
void OutputCard::keepReusedParts(const RunState& s) {
    // The shared raw editor leaves the old content before that goes.
    if (rawEditor_) {
        rawEditor_->hide();
        rawEditor_->setParent(page_);
    }
    if (batchSection_) {
        batchSection_->hide();
        batchSection_->setParent(page_);
    }
    if (visual_) {
        visual_->hide();
        // A visual widget is good only for the result it was built from. A new or missing visual
        // discards it, and the cleared pointer makes `visualBody` build the next one.
        if (visualFor_ == s.visual) {
            visual_->setParent(page_);
        } else {
            discard(visual_);
            visual_ = nullptr;
        }
    }
}

void OutputCard::buildTitleRow() {
    clearLayout(card_->trailing());
    auto* trailing = new QWidget(card_);
    auto* tl = new QHBoxLayout(trailing);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(8);
    if (state_.showingExample() && state_.runsLiveNow()) tl->addWidget(new ExampleBadge(trailing));
    if (visualAvailable()) {
        auto* sw = new Segmented({QStringLiteral("Visual"), QStringLiteral("Text")},
                                 showRaw_ ? 1 : 0, trailing);
        // Index 1 is Text, as in the starting choice above. The choice lives in `showRaw_`, so it
        // carries over to later results.
        sw->onSelect = [this](int i) {
            showRaw_ = i == 1;
            rebuild();
        };
        tl->addWidget(sw, 0, Qt::AlignVCenter);
    }
    // Side by side, a file tool's Run button is left out of this row. `run` may be unset or give
    // null, and then the row goes without.
    if (!(state_.split() && state_.tool().inputKind().isFiles())) {
        if (QWidget* run = buttons_.run ? buttons_.run() : nullptr) {
            run->setParent(trailing);
            tl->addWidget(run);
        }
    }
    if (buttons_.copy) buttons_.copy(trailing);
    card_->trailing()->addWidget(trailing);
    trailing->show();
}

void OutputCard::addProgress(QWidget* content, bool batchShown, const RunState& s) {
    auto* cl = content->layout();
    if (batchShown) {
        if (!batchSection_) {
            batchSection_ = new BatchSection(page_);
            batchSection_->open = [this](const Path& f) { options_.open(f); };
            batchSection_->reveal = [this](const Path& f) { options_.reveal({f}); };
        }
        batchSection_->update(state_.batch());
        batchSection_->setParent(content);
        cl->addWidget(batchSection_);
        batchSection_->show();
        return;
    }
    const bool textOrNone = !state_.tool().inputKind().isFiles();
    // A live run of a tool without files gets no bar while it has no fraction, as the bar would
    // come and go with each such run. A file run without one shows "Working…", and a fraction of
    // 0.5 shows "50%" for either.
    if (s.running() && !(s.fraction == std::nullopt && state_.runsLiveNow() && textOrNone)) {
        const QString label =
            s.fraction
                ? QStringLiteral("%1%").arg(static_cast<long long>(std::trunc(*s.fraction * 100)))
                : QStringLiteral("Working\u2026");
        cl->addWidget(new WorkingBar(s.fraction, label, false, content));
    }
}

OutputCard::Body OutputCard::resultBody(QWidget* content, const RunState& s) {
    switch (s.result->kind()) {
        case ToolResult::Kind::image:
            return imageBody(content, s);
        case ToolResult::Kind::files:
            return filesBody(content, s);
        case ToolResult::Kind::text:
            break;
    }
    // For a finished text result a false answer means that a visual is available, so `visualBody`
    // can use `s.visual` unchecked.
    if (!rawEditorShown()) return visualBody(content, s);
    auto* editor = rawEditor(content, QStringLiteral("No output"), s.text);
    const auto lines = static_cast<long long>(s.lines);
    // 18 pixels a line plus 24, held between 200 and 520: 5 lines need 114 and get 200, 20 get
    // 384, 40 would need 744 and get 520. The product is taken in long long, so a huge line count
    // does not overflow an int before the clamp. Side by side the editor fills the card instead.
    editor->setMinimumHeight(
        state_.split() ? 200 : static_cast<int>(std::clamp<long long>(lines * 18 + 24, 200, 520)));
    return {editor, state_.split()};
}

OutputCard::Body OutputCard::imageBody(QWidget* content, const RunState& s) {
    const auto& png = s.result->image();
    QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
    // Data that does not decode gives an empty body, and `rebuild` then adds nothing in its place.
    if (image.isNull()) return {};
    auto* body = column(content, 0, 8);
    body->layout()->addWidget(new ImageResult(image, body));
    auto* caption = makeText(QStringLiteral("%1 \u00D7 %2 \u00B7 %3 PNG \u00B7 drag it anywhere")
                                 .arg(image.width())
                                 .arg(image.height())
                                 .arg(QString::fromStdString(locale::formatByteCount(
                                     static_cast<std::int64_t>(png.size())))),
                             int(Face::regular), 11, Token::gray900, body);
    caption->setObjectName(QStringLiteral("imageCaption"));
    body->layout()->addWidget(caption);
    return {body, false};
}

OutputCard::Body OutputCard::filesBody(QWidget* content, const RunState& s) {
    auto* inset = new Inset(content);
    auto* il = new QVBoxLayout(inset);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    for (const auto& f : s.result->files()) {
        auto* row = new QWidget(inset);
        row->setFixedHeight(60);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(12, 0, 12, 0);
        l->setSpacing(12);
        l->addWidget(new FileThumb(f, 40, row));
        auto* text = column(row, 0, 2);
        text->layout()->addWidget(makeText(QString::fromStdString(f.filename().string()),
                                           int(Face::medium), 13, Token::gray1000, text));
        QStringList parts;
        // An empty description is left out, or the line would begin with a stray dot.
        if (QString meta = FileMeta::describe(f); !meta.isEmpty()) parts << meta;
        parts << shownFolder(f);
        text->layout()->addWidget(makeText(parts.join(QStringLiteral(" \u00B7 ")),
                                           int(Face::regular), 11, Token::gray900, text));
        l->addWidget(text, 1);
        auto* open = new Button(QStringLiteral("Open"), ButtonStyle::Kind::ghost, row);
        QObject::connect(open, &QAbstractButton::clicked, page_, [this, f] { options_.open(f); });
        auto* reveal = new Button(QStringLiteral("Reveal"), ButtonStyle::Kind::ghost, row);
        QObject::connect(reveal, &QAbstractButton::clicked, page_,
                         [this, f] { options_.reveal({f}); });
        l->addWidget(open);
        l->addWidget(reveal);
        il->addWidget(row);
    }
    return {inset, false};
}

// Builds the visual at the first call for a result; later rebuilds move the same widget back in,
// so the state it has gathered is kept.
OutputCard::Body OutputCard::visualBody(QWidget* content, const RunState& s) {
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
        // Noted for `keepReusedParts`, which drops the widget once the run holds another visual.
        visualFor_ = s.visual;
    }
    visual_->setParent(content);
    visual_->show();
    return {visual_, false};
}

OutputCard::Body OutputCard::failureBody(QWidget* content, const RunState& s) {
    auto* panel = new Failure(content);
    panel->setObjectName(QStringLiteral("failure"));
    auto* l = new QHBoxLayout(panel);
    // Clears the mark that `Failure` paints at the left: 12 to its edge, 16 for the symbol and 8
    // between it and the message.
    l->setContentsMargins(12 + 16 + 8, 12, 12, 12);
    auto* message = makeText(s.message, int(Face::regular), 13, Token::gray1000, panel, true);
    message->setObjectName(QStringLiteral("failureMessage"));
    l->addWidget(message, 1);
    return {panel, false};
}

// Covers idle and running. The first match wins: a missing model, the example of a file tool, the
// empty editor of a live tool, then a one-line hint.
OutputCard::Body OutputCard::idleBody(QWidget* content, const RunState& s) {
    const Tool& tool = state_.tool();
    // A mode that needs a model that isn't installed promises no result and no run: the place of
    // its output says what it needs, and nothing else on the page does.
    const bool needsModel = state_.modeNeedsModel();
    const auto files = tool.inputKind().isFiles() && s.kind == RunState::Kind::idle && !needsModel
                           ? ToolExamples::files(tool, state_.modeID(), state_.params())
                           : std::nullopt;
    QString hint;
    if (needsModel) {
        QString title;
        for (const auto& m : tool.modes())
            if (m.id == state_.modeID()) title = QString::fromStdString(m.title);
        hint = title + QStringLiteral(" (") +
               QString::fromUtf8(kNeedsModelNote.data(), qsizetype(kNeedsModelNote.size())) + u')';
    } else if (files) {
        return exampleFilesBody(content, *files);
    } else if (!tool.inputKind().isFiles() && state_.runsLiveNow()) {
        // The empty text also clears what an earlier result left in the shared editor.
        auto* editor = rawEditor(content, QStringLiteral("Output appears here"), QString());
        editor->setMinimumHeight(160);
        return {editor, state_.split()};
    } else if (s.running()) {
        hint = QStringLiteral("Working\u2026");
    } else if (tool.inputKind().isFiles()) {
        hint =
            QStringLiteral("Results are saved next to the originals. Originals are never changed.");
    } else if (tool.inputKind().kind != InputKind::Kind::none &&
               ToolExamples::sample(tool, state_.modeID()) && state_.model().input().isEmpty()) {
        hint = QStringLiteral("Press Run (Ctrl \u21A9) to try it on the example.");
    } else {
        hint = QStringLiteral("Press Run (Ctrl \u21A9).");
    }
    auto* inset = new Inset(content);
    inset->setMinimumHeight(64);
    auto* l = new QVBoxLayout(inset);
    auto* text = makeText(hint, int(Face::regular), 13, Token::gray900, inset, true);
    text->setObjectName(needsModel ? QStringLiteral("modeNeedsModel")
                                   : QStringLiteral("outputHint"));
    text->setAlignment(Qt::AlignCenter);
    l->addWidget(text);
    return {inset, false};
}

OutputCard::Body OutputCard::exampleFilesBody(QWidget* content, const std::string& files) {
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
    l->addWidget(makeText(QString::fromStdString(files), int(Face::medium), 13, Token::gray1000,
                          card, true));
    l->addWidget(
        makeText(QStringLiteral("Saved next to the original. Originals are never changed."),
                 int(Face::regular), 11, Token::gray900, card));
    return {card, false};
}

QWidget* OutputCard::historyList(QWidget* content) {
    auto* list = column(content, 0, 8);
    list->setObjectName(QStringLiteral("history"));
    list->layout()->addWidget(makeText(QStringLiteral("Earlier this session"), int(Face::medium),
                                       11, Token::gray900, list));
    auto* inset = new Inset(list);
    auto* il = new QVBoxLayout(inset);
    il->setContentsMargins(0, 0, 0, 0);
    il->setSpacing(0);
    // Entry 0 is the latest stored result, so three entries give two rows.
    for (std::size_t i = 1; i < history_.size(); ++i) {
        auto* row = new QWidget(inset);
        row->setFixedHeight(36);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(12, 0, 12, 0);
        auto* text = makeText(history_[i], int(Face::regular), 13, Token::gray900, row);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // An ignored width lets a long result be cut at the row's edge instead of widening the
        // card.
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->addWidget(text, 1);
        auto* copy = new Button(QStringLiteral("Copy"), ButtonStyle::Kind::ghost, row);
        // Copied for the button, as the index would point to another entry once a new result is
        // put in front.
        const QString value = history_[i];
        QObject::connect(copy, &QAbstractButton::clicked, page_,
                         [value] { QGuiApplication::clipboard()->setText(value); });
        l->addWidget(copy);
        il->addWidget(row);
    }
    list->layout()->addWidget(inset);
    return list;
}

void OutputCard::place(QWidget* content) {
    // Side by side the card is as tall as the window, so a long picture of a text result scrolls
    // inside it; the raw editor and the panes scroll on their own.
    QWidget* placed = content;
    if (state_.split() && !rawEditorShown() &&
        state_.tool().inputKind().kind == InputKind::Kind::text && state_.panes().empty()) {
        auto* scroll = new QScrollArea(card_);
        scroll->setObjectName(QStringLiteral("outputScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        // The content follows the width of the view, so with the sideways bar off only the height
        // scrolls.
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // `setWidget` switches on the content's background fill, so the call that turns it off has
        // to come after this one.
        scroll->setWidget(content);
        // The card draws the background; the scroll area would fill it with the window colour.
        content->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        placed = scroll;
    }
    card_->setContent(placed);
    content->show();
}

}  // namespace quorvant::app
