/*
 * Shows the preview runner's current state as a card, laid out from scratch on every rebuild().
 * setWanted() decides whether the card exists, and rebuild() does nothing without one, so a new
 * card stays empty until rebuild() is called after it. The runner's state picks the content: a
 * message when failed, a placeholder when idle or working, and the comparison with its size
 * figures when ready. The section keeps no copy of that state.
 */
#include "app/toolpage/PreviewSection.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/design/Controls.hpp"
#include "app/design/Symbols.hpp"
#include "app/design/Typeface.hpp"
#include "app/results/Chips.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileSections.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ToolPageHelpers.hpp"
#include "platform/dirs/Dirs.hpp"

namespace quorvant::app {

using design::Button;
using design::ButtonStyle;
using design::Face;
using design::Token;
using namespace toolpage;

PreviewSection::PreviewSection(PageState& state, QWidget* page)
    : state_(state), tool_(state.tool()), page_(page) {}

void PreviewSection::setWanted(bool wanted) {
    // Repeated calls with the same answer change nothing: an existing card is kept, and a missing
    // one is not dropped twice.
    if (wanted && !card_) {
        card_ = new SectionCard(QStringLiteral("Live preview"), true, page_);
        card_->setObjectName(QStringLiteral("previewCard"));
    } else if (!wanted && card_) {
        discard(card_);
        // Cleared along with the discard, since card() and rebuild() take a non-null pointer for a
        // live card.
        card_ = nullptr;
    }
}

std::optional<QString> PreviewSection::subtitle() const {
    const auto& accepted = state_.acceptedFiles();
    if (!tool_.previewsResult() || accepted.empty()) return std::nullopt;
    QString text = QStringLiteral("Updates as you change settings \u2014 drag to compare ") +
                   QString::fromStdString(accepted.front().filename().string());
    // Only the first file is previewed, so the rest are counted: three accepted files give "the
    // other 2", while a single file adds nothing.
    if (accepted.size() >= 2)
        text +=
            QStringLiteral(" \u00B7 the other %1 get the same settings").arg(accepted.size() - 1);
    return text;
}

namespace {

// A small spinner, drawn at 70 % of the control's size.
class Spinner : public QWidget {
  public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        setFixedSize(12, 12);
        // A step of 30 degrees every 50 ms makes a full turn in 12 steps, or 600 ms.
        timer_ = startTimer(50);
    }

  protected:
    void timerEvent(QTimerEvent*) override {
        angle_ = (angle_ + 30) % 360;
        update();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset leaves a 9 pixel circle inside the 12 pixel widget, so half of the 1.5 pixel
        // pen, 0.75, fits outside the circle without being cut off at the edge.
        const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        p.setPen(QPen(tokenColor(Token::gray300, this), 1.5));
        p.drawEllipse(r);
        p.setPen(QPen(tokenColor(Token::gray900, this), 1.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // Negating the growing angle therefore turns the arc clockwise: the initial 90 starts it
        // at the bottom, and it spans 100 degrees.
        p.drawArc(r, -angle_ * 16, 100 * 16);
    }

  private:
    int timer_ = 0;
    int angle_ = 90;
};

// The checkerboard with a spinner while no preview is there yet.
class PreviewPlaceholder : public QWidget {
  public:
    PreviewPlaceholder(int height, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("previewPlaceholder"));
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto* l = new QVBoxLayout(this);
        l->addWidget(new Spinner(this), 0, Qt::AlignCenter);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Checkerboard::paintRounded(p, this, rect(), 8);
        // A clip left over from painting the rounded checkerboard would cut into the outline, so
        // clipping is off before the border is drawn.
        p.setClipping(false);
        drawBox(p, QRectF(rect()), 8, Qt::transparent,
                std::make_pair(1.0, tokenColor(Token::border, this)));
    }
};

}  // namespace

void PreviewSection::rebuild() {
    if (!card_) return;
    const auto& accepted = state_.acceptedFiles();
    // The temporary folder only fills in for a missing file, as `file` is used in the ready case
    // alone.
    const Path file = accepted.empty() ? dirs::temporary() : accepted.front();
    card_->setSubtitle(subtitle());
    // The card outlives each rebuild, so the previous "Updating" row has to go first; otherwise it
    // would stay after the work ends, or a second one would join it.
    clearLayout(card_->trailing());
    const PreviewRunner::State& state = state_.preview().state();
    using K = PreviewRunner::State::Kind;
    if (state.kind == K::working) {
        auto* working = new QWidget(card_);
        working->setObjectName(QStringLiteral("previewWorking"));
        auto* l = new QHBoxLayout(working);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        l->addWidget(new Spinner(working), 0, Qt::AlignVCenter);
        l->addWidget(makeText(QStringLiteral("Updating\u2026"), int(Face::regular), 11,
                              Token::gray900, working));
        card_->trailing()->addWidget(working);
        working->show();
    }
    // The placeholder and the comparison get the same height, so the picture area doesn't jump
    // when a preview becomes ready. The split page uses the taller one.
    const int height = state_.split() ? 460 : 320;
    auto* content = column(card_, 0, 12);
    auto* cl = static_cast<QVBoxLayout*>(content->layout());
    switch (state.kind) {
        case K::failed: {
            auto* message =
                makeText(state.message, int(Face::regular), 13, Token::red, content, true);
            message->setObjectName(QStringLiteral("previewFailure"));
            cl->addWidget(message);
            break;
        }
        // Idle and working share the placeholder; what tells them apart is the "Updating" row
        // above, added only while working.
        case K::idle:
        case K::working:
            cl->addWidget(new PreviewPlaceholder(height, content));
            break;
        case K::ready: {
            cl->addWidget(new BeforeAfter(file, state.file, height, content));
            auto* figures = new QWidget(content);
            figures->setObjectName(QStringLiteral("previewFigures"));
            auto* row = new QHBoxLayout(figures);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(16);
            row->addWidget(
                makePreviewStat(QStringLiteral("Before"), FileMeta::describe(file), figures));
            row->addWidget(new design::Icon(QStringLiteral("arrow.right"), 11, figures), 0,
                           Qt::AlignVCenter);
            row->addWidget(
                makePreviewStat(QStringLiteral("After"), FileMeta::describe(state.file), figures));
            row->addStretch(1);
            // The pill compares the original with the preview file on disk. It is green only when
            // the result is smaller, so an unchanged size gets the neutral gray.
            const SizePill pill = SizePill::of(file, state.file);
            auto* p =
                new results::Pill(pill.text, pill.smaller ? Token::green : Token::gray900, figures);
            p->setObjectName(QStringLiteral("sizePill"));
            row->addWidget(p, 0, Qt::AlignVCenter);
            cl->addWidget(figures);
            // The comparison is strict and applies only to tools that ask for the warning: 500
            // bytes becoming 620 shows it, 500 staying 500 does not.
            if (tool_.warnsWhenLarger() && SizeDelta::bytes(file) < SizeDelta::bytes(state.file)) {
                auto* warning = new QWidget(content);
                warning->setObjectName(QStringLiteral("sizeWarning"));
                auto* wl = new QHBoxLayout(warning);
                wl->setContentsMargins(0, 0, 0, 0);
                wl->setSpacing(8);
                wl->addWidget(new design::Icon(QStringLiteral("info.circle"), 11, warning), 0,
                              Qt::AlignTop);
                wl->addWidget(makeText(QStringLiteral("This one comes out bigger than the "
                                                      "original \u2014 it was already well "
                                                      "compressed. Lower the quality to shrink "
                                                      "it."),
                                       int(Face::regular), 11, Token::gray900, warning, true),
                              1);
                cl->addWidget(warning);
            }
            break;
        }
    }
    // Handed over only once it is complete, whichever case filled it.
    card_->setContent(content);
    content->show();
}

}  // namespace quorvant::app
