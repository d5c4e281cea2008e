/*
 * Decides how the tool page's sections sit at a given width and puts them there. forWidth turns
 * the width into the flags split, wide and row; arrangePage then builds the matching widget tree
 * around sections made beforehand and returns its root. Measuring and building each spell out the
 * same paddings, column widths and caps, so a number changed in one has to be changed in the
 * other, or the flags no longer fit the real columns.
 */
#include "app/toolpage/PageLayout.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/design/Controls.hpp"
#include "app/design/Typeface.hpp"
#include "app/toolpage/FileRows.hpp"
#include "app/toolpage/FileWords.hpp"
#include "app/toolpage/PageParts.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;

namespace {

// A column's scroll area and the column in it would each fill their whole area with the
// window's colour, under and over the page's own: the page shows through them instead.
void showThrough(QScrollArea* scroll) {
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
}

// A column that scrolls, in `parent`, with the page showing through it: the scroll area, and the
// column to fill.
std::pair<QScrollArea*, QVBoxLayout*> scrolledColumn(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    cacheScrollTrack(scroll->verticalScrollBar());
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget;
    auto* innerColumn = new QVBoxLayout(inner);
    innerColumn->setContentsMargins(1, 1, 1, 1);
    innerColumn->setSpacing(16);
    scroll->setWidget(inner);
    // Has to follow setWidget, which turns on background filling for the widget it is given;
    // before that call there would also be no inner widget to reach.
    showThrough(scroll);
    return {scroll, innerColumn};
}

}  // namespace

// ---- layout

bool splitsAt(int width, bool hasControls, bool textWithoutPanes) {
    return width >= 1000 && (hasControls || textWithoutPanes);
}

// Works out the room on the right side and tests it. With controls at width 1100, the padding is
// 32, inner is 1036 and right is 660, so neither flag is set. At 1136, right is 696, exactly 320 +
// 16 + 360, and row is set; at 1140 it is 700, and a text tool without panes becomes wide too.
// Wide therefore implies row.
PageArrangement PageArrangement::forWidth(const PageState& state, int width) {
    const Tool& tool = state.tool();
    const bool textNoPanes =
        tool.inputKind().kind == InputKind::Kind::text && state.panes().empty();
    PageArrangement a;
    a.split = splitsAt(width, state.hasControls(), textNoPanes);
    if (a.split) {
        const int padding = width < 1100 ? 24 : 32;
        const int inner = std::min(width, 1600) - 2 * padding;
        // 376 is the left column's fixed 360 plus the 16 between the columns in arrangePage.
        const int right = state.hasControls() ? inner - 376 : inner;
        a.wide = textNoPanes && right >= 700;
        a.row = right >= 320 + 16 + 360;
    } else {
        const int m = Page::margin(width);
        const int inner = std::min(960, width - 2 * m);
        a.row = inner >= 400 + 16 + 400;
    }
    return a;
}

QWidget* arrangePage(const PageState& state, const PageSections& s, const PageArrangement& a,
                     QWidget* page) {
    const Tool& tool = state.tool();
    const bool text = tool.inputKind().kind == InputKind::Kind::text;
    const bool textNoPanes = text && state.panes().empty();
    const bool showSettings = tool.modes().size() > 1 || !state.optionParams().empty();
    const bool filesTool = tool.inputKind().isFiles();
    // A hidden section may still be added to a layout below. Box layouts give hidden widgets no
    // room, so an unwanted input in a pair leaves the whole row to the output.
    if (s.settings) s.settings->setVisible(showSettings);
    if (s.input) s.input->setVisible(s.input->property("wanted").toBool());
    if (s.actionBar) s.actionBar->setVisible(a.split);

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
            // The policy is written in both cases because it stays on the section: one that sat
            // side by side earlier would otherwise still ignore its size hint when stacked.
            QSizePolicy policy = w->sizePolicy();
            policy.setHorizontalPolicy(row ? QSizePolicy::Ignored : QSizePolicy::Preferred);
            w->setSizePolicy(policy);
        }
        if (first) l->addWidget(first, stretch);
        l->addWidget(second, stretch);
        if (row) l->setAlignment(Qt::AlignTop);
        return box;
    };

    if (!a.split) {
        auto* stacked = new Page(page);
        stacked->addWidget(s.header);
        if (showSettings) stacked->addWidget(s.settings);
        if (textNoPanes) {
            stacked->addWidget(pair(s.input, s.output, a.row, a.row ? 16 : 24, 1));
        } else {
            if (s.input && s.input->property("wanted").toBool()) stacked->addWidget(s.input);
            if (s.preview) stacked->addWidget(s.preview);
            stacked->addWidget(s.output);
        }
        stacked->column()->addStretch(1);
        return stacked;
    } else {
        auto* outer = new QWidget(page);
        auto* column = new QVBoxLayout(outer);
        const int padding = page->width() < 1100 ? 24 : 32;
        column->setContentsMargins(padding, 8, padding, 16);
        column->setSpacing(16);
        column->addWidget(s.header);
        auto* columns = new QHBoxLayout;
        columns->setSpacing(16);
        if (state.hasControls()) {
            auto* left = new QWidget(outer);
            left->setFixedWidth(360);
            auto* leftColumn = new QVBoxLayout(left);
            leftColumn->setContentsMargins(0, 0, 0, 0);
            leftColumn->setSpacing(12);
            auto [scroll, innerColumn] = scrolledColumn(left);
            // Shown settings take the spare height, so the closing stretch is 0. Without them it
            // is 1 and pushes the files to the top.
            if (showSettings) innerColumn->addWidget(s.settings, 1);
            // A file tool's input sits here once there are files, and at the top of the right side
            // before that. The two tests are opposites, so it lands in one place.
            if (filesTool && !state.model().files().empty()) innerColumn->addWidget(s.input);
            innerColumn->addStretch(showSettings ? 0 : 1);
            leftColumn->addWidget(scroll, 1);
            // Kept outside the scroll area, so the run button stays in view however long the
            // settings get.
            if (s.actionBar) leftColumn->addWidget(s.actionBar);
            columns->addWidget(left);
        }
        QWidget* right;
        if (a.wide) {
            // The wide pair gets the column's height with no scroll area around it; in the other
            // cases the sections share one scrolling column.
            right = pair(s.input, s.output, true, 16, 1);
        } else {
            auto [scroll, innerColumn] = scrolledColumn(outer);
            if (filesTool) {
                if (state.model().files().empty()) innerColumn->addWidget(s.input);
                if (s.preview) innerColumn->addWidget(s.preview);
                innerColumn->addWidget(s.output);
            } else if (textNoPanes) {
                innerColumn->addWidget(pair(s.input, s.output, a.row, 16, 1));
            } else {
                if (s.input->property("wanted").toBool()) innerColumn->addWidget(s.input);
                innerColumn->addWidget(s.output);
            }
            innerColumn->addStretch(1);
            right = scroll;
        }
        columns->addWidget(right, 1);
        column->addLayout(columns, 1);
        auto* centring = new QWidget(page);
        auto* h = new QHBoxLayout(centring);
        h->setContentsMargins(0, 0, 0, 0);
        h->addStretch(0);
        // The same cap as in forWidth: at a page width of 2000 both count 1600, which leaves 1536
        // inside the two paddings of 32.
        outer->setMaximumWidth(1600);
        h->addWidget(outer, 1);
        return centring;
    }
}

// Reads the tool alone and no page state, so a run or a changed option does not make the header
// stale.
QWidget* buildPageHeader(const Tool& tool, QWidget* parent) {
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 8, 0, 0);
    row->setSpacing(16);
    row->addWidget(
        new IconTile(QString::fromUtf8(categorySymbol(tool.category()).data(),
                                       static_cast<int>(categorySymbol(tool.category()).size())),
                     44, header),
        0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    auto* title = makeText(QString::fromStdString(tool.title()), int(Face::semiBold), 24,
                           Token::gray1000, header);
    // The widget's own font cannot be changed in place, so a copy gets the tighter spacing and is
    // set back.
    QFont f = title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, -0.4);
    title->setFont(f);
    title->setObjectName(QStringLiteral("pageTitle"));
    titles->addWidget(title);
    titles->addWidget(makeText(QString::fromStdString(tool.summary()), int(Face::regular), 13,
                               Token::gray900, header, true));
    row->addLayout(titles, 1);
    return header;
}

}  // namespace quorvant::app
