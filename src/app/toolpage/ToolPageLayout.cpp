// The tool page's arrangement: side by side or stacked, the header and the action bar.
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "app/design/Controls.hpp"
#include "app/design/Typeface.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/OutputCard.hpp"
#include "app/toolpage/PageParts.hpp"
#include "app/toolpage/ToolPage.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;

namespace {

// A column's scroll area and the column in it would each fill their whole area with the
// window's colour, under and over the page's own: the page shows through them instead.
void showThrough(QScrollArea* scroll) {
    // To be called after setWidget(). Before it there is no widget to reach, and
    // QScrollArea::setWidget itself turns the widget's background filling on, which would undo an
    // earlier call.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
}

}  // namespace

// ---- layout

bool ToolPage::splitFor(int width, bool hasControls, bool textWithoutPanes) {
    // Below 1000 the page is stacked whatever it holds. From 1000 on it splits only if there are
    // controls for the left column, or a plain text tool whose input and output can share the
    // room.
    return width >= 1000 && (hasControls || textWithoutPanes);
}

// Works out the arrangement from the width and the tool without touching any widget. relayout()
// can thus compare the result with the current one and skip the rebuild when they match.
ToolPage::Arrangement ToolPage::arrangementFor(int width) const {
    const bool textNoPanes = tool_.inputKind().kind == InputKind::Kind::text && panes().empty();
    Arrangement a;
    a.split = splitFor(width, hasControls(), textNoPanes);
    if (a.split) {
        const int padding = width < 1100 ? 24 : 32;
        const int inner = std::min(width, 1600) - 2 * padding;
        // The 376 is the left column's fixed 360 plus the spacing of 16 used in relayout(), so the
        // numbers must change together. At a width of 1200 inner is 1136 and right is 760, enough
        // for both wide and row. At 1000 they are 952 and 576, too little for either.
        const int right = hasControls() ? inner - 376 : inner;
        a.wide = textNoPanes && right >= 700;
        a.row = right >= 320 + 16 + 360;
    } else {
        const int m = Page::margin(width);
        // The stacked column is held to 960. Two fields go side by side when each gets at least
        // 400 with 16 between, so from an inner width of 816.
        const int inner = std::min(960, width - 2 * m);
        a.row = inner >= 400 + 16 + 400;
    }
    return a;
}

void ToolPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Not forced, so dragging the window's edge rebuilds the page only when the arrangement itself
    // changes.
    relayout(false);
}

void ToolPage::relayout(bool force) {
    const Arrangement a = arrangementFor(width());
    if (!force && arrangement_ && *arrangement_ == a) return;
    // Stored before anything is built, because buildInput, buildOutput, buildPreview and the
    // action bar all read split_ and must see the new arrangement.
    arrangement_ = a;
    split_ = a.split;
    // The file rows put their badges under the names in the narrow column, and the empty target
    // fills it: the zone is drawn for the arrangement it lands in.
    if (acceptedRows_ && acceptedRows_->compact != split_) buildInput();
    const bool text = tool_.inputKind().kind == InputKind::Kind::text;
    const bool textNoPanes = text && panes().empty();
    const bool showSettings = tool_.modes().size() > 1 || !optionParams().empty();
    const bool filesTool = tool_.inputKind().isFiles();
    const bool wantPreview = tool_.previewsResult() && !acceptedFiles().empty();
    // The preview card comes and goes with the accepted files. The pointer is cleared along with
    // the card, so buildPreview and the code below can take null to mean there is none.
    if (wantPreview && !previewCard_) {
        previewCard_ = new SectionCard(QStringLiteral("Live preview"), true, this);
        previewCard_->setObjectName(QStringLiteral("previewCard"));
    } else if (!wantPreview && previewCard_) {
        discard(previewCard_);
        previewCard_ = nullptr;
    }

    // Sections move into the new arrangement; the old containers go.
    QWidget* old = body_;
    // The sections are children of the old body, and a widget takes its children with it when it
    // is destroyed. They are moved to the page before the old body is discarded.
    for (QWidget* w : {header_, static_cast<QWidget*>(settingsCard_),
                       static_cast<QWidget*>(inputCard_), static_cast<QWidget*>(previewCard_),
                       static_cast<QWidget*>(output_->card()), actionBar_}) {
        if (w) w->setParent(this);
    }
    if (old) {
        root_->removeWidget(old);
        discard(old);
    }
    // setParent() hides a widget, so each section's visibility is decided anew here. The input
    // card keeps its wish in the "wanted" property, which survives the move.
    if (settingsCard_) settingsCard_->setVisible(showSettings);
    if (inputCard_) inputCard_->setVisible(inputCard_->property("wanted").toBool());
    // The bar belongs to the side-by-side arrangement. Stacked, buildOutput puts the run button in
    // the output card instead.
    if (actionBar_) actionBar_->setVisible(a.split);

    // Puts two sections in a row or a column. The first may be null, and the second then stands
    // alone; the second must exist. The box has no parent until the caller adds it to a layout.
    auto pair = [](QWidget* first, QWidget* second, bool row, int spacing, int stretch) {
        auto* box = new QWidget;
        QBoxLayout* l = row ? static_cast<QBoxLayout*>(new QHBoxLayout(box))
                            : static_cast<QBoxLayout*>(new QVBoxLayout(box));
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(spacing);
        // Side by side the two share the row by their stretch alone: a long line pasted into
        // one must not widen its column.
        for (QWidget* w : {first, second}) {
            if (!w) continue;
            QSizePolicy policy = w->sizePolicy();
            // Set in both directions because the same sections are used again: a card that was
            // Ignored in a row must go back to Preferred when it is stacked.
            policy.setHorizontalPolicy(row ? QSizePolicy::Ignored : QSizePolicy::Preferred);
            w->setSizePolicy(policy);
        }
        if (first) l->addWidget(first, stretch);
        l->addWidget(second, stretch);
        if (row) l->setAlignment(Qt::AlignTop);
        return box;
    };

    if (!a.split) {
        auto* page = new Page(this);
        page->addWidget(header_);
        if (showSettings) page->addWidget(settingsCard_);
        if (textNoPanes) {
            page->addWidget(pair(inputCard_, output_->card(), a.row, a.row ? 16 : 24, 1));
        } else {
            if (inputCard_ && inputCard_->property("wanted").toBool()) page->addWidget(inputCard_);
            if (previewCard_) page->addWidget(previewCard_);
            page->addWidget(output_->card());
        }
        page->column()->addStretch(1);
        body_ = page;
    } else {
        auto* outer = new QWidget(this);
        auto* column = new QVBoxLayout(outer);
        const int padding = width() < 1100 ? 24 : 32;
        column->setContentsMargins(padding, 8, padding, 16);
        column->setSpacing(16);
        column->addWidget(header_);
        auto* columns = new QHBoxLayout;
        columns->setSpacing(16);
        if (hasControls()) {
            auto* left = new QWidget(outer);
            left->setFixedWidth(360);
            auto* leftColumn = new QVBoxLayout(left);
            leftColumn->setContentsMargins(0, 0, 0, 0);
            leftColumn->setSpacing(12);
            auto* scroll = new QScrollArea(left);
            scroll->setFrameShape(QFrame::NoFrame);
            cacheScrollTrack(scroll->verticalScrollBar());
            scroll->setWidgetResizable(true);
            auto* inner = new QWidget;
            auto* innerColumn = new QVBoxLayout(inner);
            innerColumn->setContentsMargins(1, 1, 1, 1);
            innerColumn->setSpacing(16);
            if (showSettings) innerColumn->addWidget(settingsCard_, 1);
            // Files that are there sit under the settings in this column. While the list is empty
            // the drop target goes to the right column below, where it has more room, so the card
            // is not placed twice.
            if (filesTool && !model_.files().empty()) innerColumn->addWidget(inputCard_);
            // Without a settings card nothing else in this column stretches, so the space at the
            // end takes the spare height and keeps the file rows at the top.
            innerColumn->addStretch(showSettings ? 0 : 1);
            scroll->setWidget(inner);
            showThrough(scroll);
            leftColumn->addWidget(scroll, 1);
            // Added beside the scroll area, not inside it, so the run button stays in view while
            // the settings scroll.
            if (actionBar_) leftColumn->addWidget(actionBar_);
            columns->addWidget(left);
        }
        QWidget* right;
        // wide implies a text tool without panes, so the two fields fill the window's height
        // themselves and no scroll area is put around them.
        if (a.wide) {
            right = pair(inputCard_, output_->card(), true, 16, 1);
        } else {
            auto* scroll = new QScrollArea(outer);
            scroll->setFrameShape(QFrame::NoFrame);
            cacheScrollTrack(scroll->verticalScrollBar());
            scroll->setWidgetResizable(true);
            auto* inner = new QWidget;
            auto* innerColumn = new QVBoxLayout(inner);
            innerColumn->setContentsMargins(1, 1, 1, 1);
            innerColumn->setSpacing(16);
            if (filesTool) {
                if (model_.files().empty()) innerColumn->addWidget(inputCard_);
                if (previewCard_) innerColumn->addWidget(previewCard_);
                innerColumn->addWidget(output_->card());
            } else if (textNoPanes) {
                innerColumn->addWidget(pair(inputCard_, output_->card(), a.row, 16, 1));
            } else {
                if (inputCard_->property("wanted").toBool()) innerColumn->addWidget(inputCard_);
                innerColumn->addWidget(output_->card());
            }
            innerColumn->addStretch(1);
            scroll->setWidget(inner);
            showThrough(scroll);
            right = scroll;
        }
        columns->addWidget(right, 1);
        column->addLayout(columns, 1);
        auto* centring = new QWidget(this);
        auto* h = new QHBoxLayout(centring);
        h->setContentsMargins(0, 0, 0, 0);
        h->addStretch(0);
        // The same cap that arrangementFor uses for its inner width. If only one of them changed,
        // wide and row would be decided for a width the columns don't have.
        outer->setMaximumWidth(1600);
        h->addWidget(outer, 1);
        body_ = centring;
    }
    root_->addWidget(body_);
    body_->show();
    // Cards shown in a fixed-height column fill it in the side-by-side arrangement.
    buildOutput();
    // The comparison is 460 high side by side, 320 stacked.
    if (previewCard_) buildPreview();
}

QWidget* ToolPage::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(16);
    // The symbol's name is passed as data and length, so the conversion doesn't rely on a closing
    // zero.
    row->addWidget(
        new IconTile(QString::fromUtf8(categorySymbol(tool_.category()).data(),
                                       static_cast<int>(categorySymbol(tool_.category()).size())),
                     44, header),
        0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = makeText(QString::fromStdString(tool_.title()), int(Face::semiBold), 24,
                           Token::gray1000, header);
    QFont f = title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    title->setFont(f);
    title->setObjectName(QStringLiteral("pageTitle"));
    titles->addWidget(title);
    titles->addWidget(makeText(QString::fromStdString(tool_.summary()), int(Face::regular), 13,
                               Token::gray900, header, true));
    row->addLayout(titles, 1);
    return header;
}

// The bar's texts and button are fixed when it is built, so a change of files or of the busy state
// replaces the whole bar.
void ToolPage::refreshActionBar() {
    if (!actionBar_) return;
    auto* old = actionBar_;
    actionBar_ = buildActionBar();
    if (old->parentWidget() && old->parentWidget()->layout()) {
        // replaceWidget hands back the old layout item, which the caller must delete; the widget
        // itself is discarded separately below. When the bar is not in the layout the result is
        // null and the delete does nothing. The new bar then waits as the page's child until
        // relayout() places it.
        delete old->parentWidget()->layout()->replaceWidget(old, actionBar_);
    }
    // Taken into the column, the new bar is hidden like any widget given a new parent.
    actionBar_->setVisible(split_);
    discard(old);
}

QWidget* ToolPage::buildActionBar() {
    class Bar : public QWidget {
      public:
        using QWidget::QWidget;

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            drawBox(p, QRectF(rect()).adjusted(0, 0, 0, -2), 12, tokenColor(Token::surface, this),
                    std::make_pair(1.0, tokenColor(Token::border, this)));
        }
    };
    auto* bar = new Bar(this);
    bar->setObjectName(QStringLiteral("actionBar"));
    auto* row = new QHBoxLayout(bar);
    // The bottom margin is 2 larger because the box is painted 2 short of the widget's lower edge.
    // The content thus has 12 on each side within the painted box.
    row->setContentsMargins(12, 12, 12, 14);
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(
        makeText(acceptedFiles().empty() ? QStringLiteral("No files") : acceptedSummary(),
                 int(Face::medium), 13, Token::gray1000, bar));
    lines->addWidget(makeText(
        busy() ? QStringLiteral("Processing\u2026") : QStringLiteral("Originals are never changed"),
        int(Face::regular), 11, Token::gray900, bar));
    row->addLayout(lines);
    row->addStretch(1);
    // makeRunButton can return null, and the bar then shows its texts alone.
    if (QWidget* run = makeRunButton()) row->addWidget(run);
    bar->setVisible(split_);
    return bar;
}

}  // namespace quorvant::app
