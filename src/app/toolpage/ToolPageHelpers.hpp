// Small helpers the tool page's files share: a plain column, emptying a layout, a counted noun,
// and the tools whose results keep a history or offer "Generate new".
#pragma once

#include <QLayout>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "app/toolpage/PageParts.hpp"

namespace quorvant::app::toolpage {

inline const std::vector<std::string> kHistoryTools = {"password", "uuid", "random", "lorem"};
inline const std::vector<std::string> kGenerateTools = {"password", "uuid", "lorem", "mock",
                                                        "imggen"};

inline bool isOneOf(const std::string& id, const std::vector<std::string>& ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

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
