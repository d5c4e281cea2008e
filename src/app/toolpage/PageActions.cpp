/*
 * Builds the tool page's buttons from the state at the moment of the call and carries out what
 * they do: run, cancel, copy, save and reveal. A button's title, enabled state and captured result
 * stay as built until the page asks for it again. Both copy paths end in flashCopied, which sets
 * one shared flag, calls `changed`, and does the reverse after a delay so the page can redraw the
 * title. The click handlers use this object, with the page merely as their context, so it must
 * live as long as a button can be pressed.
 */
#include "app/toolpage/PageActions.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>

#include "app/Toast.hpp"
#include "app/design/Controls.hpp"
#include "app/design/Typeface.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ToolPageHelpers.hpp"
#include "core/store/AtomicFile.hpp"

namespace quorvant::app {

using design::Button;
using design::ButtonStyle;
using design::Face;
using design::Token;
using namespace toolpage;

PageActions::PageActions(PageState& state, QWidget* page, const ToolPageOptions& options,
                         Scheduler schedule, std::weak_ptr<bool> alive, Calls calls)
    : state_(state),
      page_(page),
      options_(options),
      schedule_(std::move(schedule)),
      alive_(std::move(alive)),
      calls_(std::move(calls)) {}

QWidget* PageActions::makeRunButton() {
    const QString title = state_.runButtonTitle();
    if (title.isEmpty()) return nullptr;
    // The title from PageState also picks the behaviour: "Stop" cancels the batch, and "Generate
    // new" gets the secondary look. Rewording a title there without changing it here would turn
    // the stop button into an ordinary run button.
    const bool generate = title == QStringLiteral("Generate new");
    if (title == QStringLiteral("Stop")) {
        auto* stop = new Button(title, ButtonStyle::Kind::secondary, page_);
        stop->setObjectName(QStringLiteral("runButton"));
        QObject::connect(stop, &QAbstractButton::clicked, page_,
                         [this] { state_.batch().cancel(); });
        return stop;
    }
    auto* b = new Button(
        title, generate ? ButtonStyle::Kind::secondary : ButtonStyle::Kind::primary, page_);
    b->setObjectName(QStringLiteral("runButton"));
    // Generating stays possible while the page is busy or canRun is false; the other titles need
    // an idle page and a runnable state.
    b->setEnabled(generate || (!state_.busy() && state_.canRun()));
    QObject::connect(b, &QAbstractButton::clicked, page_, [this] { calls_.run(); });
    return b;
}

void PageActions::addCopyButtons(QWidget* trailing) {
    auto* row = trailing->layout();
    if (state_.runsBatches()) {
        // A batch gets one button, for the outputs that succeeded, once it is no longer active.
        // The paths are copied into the handler, so a later batch does not change what this button
        // reveals.
        const auto done = state_.batch().succeeded();
        if (done.empty() || state_.batch().active()) return;
        std::vector<Path> outputs;
        for (const auto& pair : done) outputs.push_back(pair.second);
        auto* b =
            new Button(QStringLiteral("Show in Files"), ButtonStyle::Kind::secondary, trailing);
        QObject::connect(b, &QAbstractButton::clicked, page_,
                         [this, outputs] { options_.reveal(outputs); });
        row->addWidget(b);
        return;
    }
    const RunState& s = state_.runner().state();
    if (s.kind != RunState::Kind::done || state_.showingExample()) return;
    const auto result = s.result;
    switch (result->kind()) {
        case ToolResult::Kind::text: {
            const bool primary = state_.runsLiveNow() && !state_.tool().inputKind().isFiles();
            auto* b = new Button(
                copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy output"),
                primary ? ButtonStyle::Kind::primary : ButtonStyle::Kind::secondary, trailing);
            b->setEnabled(!s.text.isEmpty());
            // The handlers hold their own copy of the text or the result handle rather than `s`,
            // which refers to the runner's state and may describe another run by the time of the
            // press.
            const QString text = s.text;
            QObject::connect(b, &QAbstractButton::clicked, page_, [this, text] { copyText(text); });
            row->addWidget(b);
            break;
        }
        case ToolResult::Kind::image: {
            auto* copy =
                new Button(copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy image"),
                           ButtonStyle::Kind::secondary, trailing);
            QObject::connect(copy, &QAbstractButton::clicked, page_,
                             [this, result] { copyImage(result->image()); });
            auto* save =
                new Button(QStringLiteral("Save\u2026"), ButtonStyle::Kind::secondary, trailing);
            QObject::connect(save, &QAbstractButton::clicked, page_,
                             [this, result] { this->save(result->image()); });
            row->addWidget(copy);
            row->addWidget(save);
            break;
        }
        case ToolResult::Kind::files: {
            auto* b =
                new Button(QStringLiteral("Show in Files"), ButtonStyle::Kind::secondary, trailing);
            QObject::connect(b, &QAbstractButton::clicked, page_,
                             [this, result] { options_.reveal(result->files()); });
            row->addWidget(b);
            break;
        }
    }
}

// ---- copy and save

void PageActions::copyText(const QString& text) {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    board->setText(text);
    flashCopied();
}

void PageActions::copyImage(const std::vector<std::uint8_t>& png) {
    QClipboard* board = QGuiApplication::clipboard();
    board->clear();
    // The clipboard takes ownership of `data`, so it is not freed here. The QByteArray copies the
    // PNG bytes, which keeps the clipboard independent of the result they came from.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(png.data()),
                                                          static_cast<qsizetype>(png.size())));
    board->setMimeData(data);
    flashCopied();
}

void PageActions::save(const std::vector<std::uint8_t>& png) {
    // A tool id "qr" with the mode "encode" proposes "qr-encode.png". Without a path in return,
    // nothing is written and nothing is said.
    const QString proposed =
        QString::fromStdString(state_.tool().id() + "-" + state_.modeID() + ".png");
    const auto target = options_.askSavePath(proposed);
    if (!target) return;
    // A failed save is said, and leaves nothing behind.
    std::error_code error;
    if (!files::writeAtomically(
            *target, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
            &error, files::newFileMode())) {
        Toast::show(QStringLiteral("Couldn\u2019t save %1: %2")
                        .arg(QString::fromStdString(target->filename().string()),
                             QString::fromLocal8Bit(error.message().c_str())));
    }
}

// With copiedMs at 1200, copies at 0 and 800 ms leave resets due at 1200 and 2000 ms: the first
// brings the plain title back, and the second finds the flag already clear and just calls
// `changed` again.
void PageActions::flashCopied() {
    copied_ = true;
    calls_.changed();
    // Every copy schedules its own reset; none cancels an earlier one.
    schedule_(copiedMs, [this, alive = alive_] {
        // The flag is captured by value so it can be read before `this` is touched, since the page
        // may be gone when the timer fires. An expired flag and a false one both stop here.
        auto a = alive.lock();
        if (!a || !*a) return;
        copied_ = false;
        calls_.changed();
    });
}

QWidget* PageActions::buildActionBar() {
    class Bar : public QWidget {
      public:
        using QWidget::QWidget;

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            // The box ends two pixels above the widget's bottom edge. The row's bottom margin of
            // 14, against 12 at the top, makes up for them and keeps the content evenly spaced
            // inside the box.
            drawBox(p, QRectF(rect()).adjusted(0, 0, 0, -2), 12, tokenColor(Token::surface, this),
                    std::make_pair(1.0, tokenColor(Token::border, this)));
        }
    };
    auto* bar = new Bar(page_);
    bar->setObjectName(QStringLiteral("actionBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 14);
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(makeText(
        state_.acceptedFiles().empty() ? QStringLiteral("No files") : state_.acceptedSummary(),
        int(Face::medium), 13, Token::gray1000, bar));
    lines->addWidget(makeText(state_.busy() ? QStringLiteral("Processing\u2026")
                                            : QStringLiteral("Originals are never changed"),
                              int(Face::regular), 11, Token::gray900, bar));
    row->addLayout(lines);
    row->addStretch(1);
    if (QWidget* run = makeRunButton()) row->addWidget(run);
    bar->setVisible(state_.split());
    return bar;
}

}  // namespace quorvant::app
