// Small helpers the tool page's files share: a plain column, emptying a layout, a counted noun.
#pragma once

#include <QLayout>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include "app/toolpage/PageParts.hpp"

namespace quorvant::app::toolpage {

inline QString plural(std::size_t n, const char* noun) {
    return QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(noun)).arg(n == 1 ? "" : "s");
}

inline QWidget* column(QWidget* parent, int margin, int spacing) {
    auto* w = new QWidget(parent);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(margin, margin, margin, margin);
    l->setSpacing(spacing);
    return w;
}

inline void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) discard(w);
        delete item;
    }
}

}  // namespace quorvant::app::toolpage
