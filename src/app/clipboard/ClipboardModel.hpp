// The clipboard panel's list: the history filtered by the search query, at most 60 rows, and the
// selected row. No widgets here; the view observes it through its signals.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "core/store/ClipboardStore.hpp"

namespace quorvant::app {

class ClipboardModel : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t kMaxRows = 60;

    explicit ClipboardModel(ClipboardStore& store);

    const QString& query() const { return query_; }
    // Every change refreshes the rows.
    void setQuery(const QString& query);
    const std::vector<ClipboardStore::Entry>& items() const { return items_; }
    int selection() const { return selection_; }
    void setSelection(int selection);
    // The entry at the selection; nothing when the selection lies outside the rows.
    std::optional<ClipboardStore::Entry> selected() const;

    // Recomputes the rows from the store and keeps the selection inside them.
    void refresh();
    // Moves the selection, wrapping around at both ends; nothing with no rows.
    void move(int delta);

    ClipboardStore& store() const { return store_; }
    // A click on a row (paste true).
    std::function<void(const ClipboardStore::Entry&, bool paste)> onPick;

    // A row's first line: the text trimmed, its inner line breaks shown as " ⏎ ".
    static QString rowText(const std::string& text);
    // A row's second line: the source program and how long ago, joined by " · ".
    static QString rowDetail(const ClipboardStore::Entry& entry,
                             ClipboardStore::Clock::time_point now);

  signals:
    void queryChanged();
    void itemsChanged();
    void selectionChanged();

  private:
    ClipboardStore& store_;
    QString query_;
    std::vector<ClipboardStore::Entry> items_;
    int selection_ = 0;
};

}  // namespace quorvant::app
