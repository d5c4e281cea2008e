#include "app/pdfedit/PdfEditorView.hpp"

#include <QHBoxLayout>
#include <QListView>
#include <QVBoxLayout>

#include "app/design/Palette.hpp"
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
