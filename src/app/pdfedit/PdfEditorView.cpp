#include "app/pdfedit/PdfEditorView.hpp"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/design/Palette.hpp"
#include "app/design/Symbols.hpp"
#include "app/pdfedit/EditingPdfView.hpp"
#include "app/pdfedit/PdfEditorModel.hpp"

namespace quorvant::app::pdfedit {

namespace {

// A filled rule of the border colour.
QWidget* rule(QWidget* parent, bool vertical) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, design::Palette::resolve(design::Token::border, parent));
    w->setPalette(pal);
    if (vertical) {
        w->setFixedWidth(1);
    } else {
        w->setFixedHeight(1);
    }
    return w;
}

void fill(QWidget* w, design::Token token) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, design::Palette::resolve(token, w));
    w->setPalette(pal);
}

}  // namespace

ToolbarIcon::ToolbarIcon(QString symbol, bool active, bool disabled, QString help,
                         std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), active_(active) {
    setFixedSize(30, 28);
    setToolTip(help);
    setEnabled(!disabled);
    setCursor(Qt::ArrowCursor);
    if (action) connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

void ToolbarIcon::setActive(bool active) {
    active_ = active;
    update();
}

void ToolbarIcon::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hovering_ = true;
    update();
}

void ToolbarIcon::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hovering_ = false;
    update();
}

void ToolbarIcon::paintEvent(QPaintEvent*) {
    using design::Palette;
    using design::Token;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Active wins over disabled.
    const QColor ink = active_        ? Palette::resolve(Token::background100, this)
                       : !isEnabled() ? Palette::resolve(Token::gray700, this)
                                      : Palette::resolve(Token::gray1000, this);
    QColor back = Qt::transparent;
    if (active_) {
        back = Palette::resolve(Token::gray1000, this);
    } else if (hovering_) {
        back = Palette::resolve(Token::gray100, this);
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    p.fillPath(shape, back);
    const QPixmap icon =
        design::Symbols::render(symbol_.toStdString(), ink, 13, devicePixelRatioF());
    if (!icon.isNull()) {
        const QSizeF size = icon.deviceIndependentSize();
        p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), icon);
    }
}

Divider1::Divider1(QWidget* parent) : QWidget(parent) {
    setFixedSize(9, 20);
}

void Divider1::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(QRect(4, 0, 1, 20),
                            design::Palette::resolve(design::Token::border, this));
}

PdfEditorView::PdfEditorView(PdfEditorModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    fill(this, design::Token::background100);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The row the toolbar fills; tools are picked with their letter keys meanwhile.
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("toolbarRow"));
    toolbar_->setFixedHeight(52);
    column->addWidget(toolbar_);
    column->addWidget(rule(this, false));

    auto* content = new QHBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    thumbsColumn_ = new QWidget(this);
    thumbsColumn_->setFixedWidth(133);
    auto* thumbs = new QHBoxLayout(thumbsColumn_);
    thumbs->setContentsMargins(0, 0, 0, 0);
    thumbs->setSpacing(0);
    auto* thumbsHost = new QWidget(thumbsColumn_);
    thumbsHost->setFixedWidth(132);
    fill(thumbsHost, design::Token::background200);
    auto* hostLayout = new QVBoxLayout(thumbsHost);
    hostLayout->setContentsMargins(0, 8, 0, 0);
    model_.thumbs()->setParent(thumbsHost);
    hostLayout->addWidget(model_.thumbs());
    thumbs->addWidget(thumbsHost);
    thumbs->addWidget(rule(thumbsColumn_, true));
    content->addWidget(thumbsColumn_);
    model_.view()->setParent(this);
    content->addWidget(model_.view(), 1);
    column->addLayout(content, 1);

    connect(&model_, &PdfEditorModel::changed, this, [this] { sync(); });
    sync();
}

void PdfEditorView::sync() {
    thumbsColumn_->setVisible(model_.showThumbs());
}

}  // namespace quorvant::app::pdfedit
