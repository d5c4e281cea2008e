/*
 * Keeps the clipboard rows and the selected index in step with the query. A changed query leads to
 * refresh(), which searches the store, caps the rows and pulls the selection back in range;
 * signals go out after the matching field is set.
 */
#include "app/clipboard/ClipboardModel.hpp"

#include <algorithm>

#include "platform/locale/DateFormat.hpp"

namespace quorvant::app {

ClipboardModel::ClipboardModel(ClipboardStore& store) : store_(store) {}

void ClipboardModel::setQuery(const QString& query) {
    query_ = query;
    emit queryChanged();
    refresh();
}

// Doesn't check the range; selected() does that. An unchanged value emits nothing.
void ClipboardModel::setSelection(int selection) {
    if (selection == selection_) return;
    selection_ = selection;
    emit selectionChanged();
}

std::optional<ClipboardStore::Entry> ClipboardModel::selected() const {
    if (selection_ < 0 || selection_ >= static_cast<int>(items_.size())) return std::nullopt;
    return items_[static_cast<std::size_t>(selection_)];
}

void ClipboardModel::refresh() {
    items_ = store_.search(query_.toStdString());
    if (items_.size() > kMaxRows) items_.resize(kMaxRows);
    emit itemsChanged();
    // With 3 rows left a selection of 5 becomes 2, and with none it becomes 0. This runs after
    // itemsChanged, so a slot on that signal can still see the old index.
    setSelection(std::min(selection_, std::max(static_cast<int>(items_.size()) - 1, 0)));
}

void ClipboardModel::move(int delta) {
    const int n = static_cast<int>(items_.size());
    if (n == 0) return;
    // C++ remainders keep the sign, hence the added n: from row 0 of 5, a delta of -1 gives -1,
    // then 4.
    setSelection(((delta + selection_) % n + n) % n);
}

QString ClipboardModel::rowText(const std::string& text) {
    QString shown = QString::fromStdString(text).trimmed();
    // Done first, so that no carriage return stays in front of the marker.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\n'), QStringLiteral(" \u23CE "));
    return shown;
}

QString ClipboardModel::rowDetail(const ClipboardStore::Entry& entry,
                                  ClipboardStore::Clock::time_point now) {
    using std::chrono::duration;
    const auto seconds = [](ClipboardStore::Clock::time_point t) {
        return duration<double>(t.time_since_epoch()).count();
    };
    const QString when =
        QString::fromStdString(DateFormat::relativeNamed(seconds(entry.date), seconds(now)));
    if (!entry.app || entry.app->empty()) return when;
    return QString::fromStdString(*entry.app) + QStringLiteral(" \u00B7 ") + when;
}

}  // namespace quorvant::app
