/*
 * Assembles the Permissions window: a header with the summary above a scrolling permission list.
 * The window is created on the first show() and then kept; each show() has the centre probe again
 * before handing the window to bringToFront(). Summary and list get the same centre, so both
 * follow its changes without knowing each other. The centre and the defaults are held by reference
 * and must outlive the window.
 */
#include "app/permissions/PermissionsWindow.hpp"
#include "app/Present.hpp"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/permissions/Parts.hpp"
#include "app/permissions/PermissionViews.hpp"

namespace quorvant::app {

using design::Face;
using design::Token;

PermissionsView::PermissionsView(PermissionCenter& center, const Defaults& defaults,
                                 QWidget* parent)
    : QWidget(parent) {
    setFixedSize(600, 640);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(32, 32, 32, 24);
    head->setSpacing(8);
    auto* titleLabel =
        textLabel(header, QStringLiteral("Permissions"), Face::semiBold, 20, Token::gray1000);
    QFont font = titleLabel->font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    titleLabel->setFont(font);
    head->addWidget(titleLabel);
    head->addWidget(textLabel(header, QStringLiteral("Allow only what you use."), Face::regular, 13,
                              Token::gray900, true));
    head->addSpacing(4);
    head->addWidget(new PermissionSummary(center, header));
    column->addWidget(header);
    column->addWidget(rule(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content take the viewport's width, so the labels wrap to it; with the horizontal
    // bar off, wider content would have no bar to reach it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget(this);
    auto* innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(32, 24, 32, 24);
    list_ = new PermissionList(center, PermissionList::switchedOn(defaults), inner);
    innerLayout->addWidget(list_);
    // Takes up spare height, so a short list stays at the top.
    innerLayout->addStretch(1);
    scroll->setWidget(inner);
    // After setWidget, which turns the content's own background on.
    inner->setAutoFillBackground(false);
    // With content and viewport unfilled, the colour painted by PermissionsView::paintEvent()
    // shows behind the cards.
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
}

void PermissionsView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), design::Palette::resolve(Token::background100, this));
}

PermissionsWindow::PermissionsWindow(PermissionCenter& center, const Defaults& defaults)
    : center_(center), defaults_(defaults) {}

PermissionsWindow::~PermissionsWindow() = default;

void PermissionsWindow::show() {
    if (!window_) {
        // Without a parent, the unique_ptr is the window's only owner; deleting it also deletes
        // the view and the list, which then ends its watch on the centre.
        window_ = std::make_unique<QWidget>(nullptr, Qt::Window);
        window_->setWindowTitle(QStringLiteral("Permissions"));
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new PermissionsView(center_, defaults_, window_.get()));
        window_->setFixedSize(600, 640);
        // Without a screen no position is set. rect() relies on the size fixed above: on a 1920 by
        // 1080 area at the origin, (959, 539) minus (299, 319) puts the corner at (660, 220).
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window_->move(screen->availableGeometry().center() - window_->rect().center());
    }
    center_.refresh();
    bringToFront(*window_);
}

}  // namespace quorvant::app
