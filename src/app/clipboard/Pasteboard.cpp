/*
 * Puts Qt's clipboard behind the Pasteboard interface, using the Clipboard mode throughout. A
 * signal handler keeps a running count of changes, while the reading methods ask Qt for the
 * current contents at each call. snapshot() copies the contents format by format, and restore()
 * builds new clipboard data from such a copy.
 */
#include "app/clipboard/Pasteboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace quorvant::app {

namespace {

class SystemPasteboard : public Pasteboard {
  public:
    SystemPasteboard() {
        // Counted as they come, so the history's poll reads one integer.
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &context_,
                         [this](QClipboard::Mode mode) {
                             if (mode == QClipboard::Clipboard) ++count_;
                         });
    }
    std::int64_t changeCount() const override { return count_; }
    QStringList types() const override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        return data ? data->formats() : QStringList{};
    }
    std::optional<QString> text() const override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data || !data->hasText()) return std::nullopt;
        return data->text();
    }
    void setText(const QString& text) override {
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
    }
    PasteboardSnapshot snapshot() const override {
        PasteboardSnapshot out;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data) return out;
        for (const QString& format : data->formats()) {
            QByteArray bytes = data->data(format);
            // A format can be announced and still deliver nothing; such a format is left out of
            // the snapshot. An empty but non-null array is kept.
            if (!bytes.isNull()) out.items.emplace_back(format, std::move(bytes));
        }
        return out;
    }
    void restore(const PasteboardSnapshot& snapshot) override {
        if (snapshot.items.empty()) {
            QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
            return;
        }
        // Not deleted here: setMimeData() passes ownership to the clipboard.
        auto* data = new QMimeData;
        for (const auto& [format, bytes] : snapshot.items) data->setData(format, bytes);
        QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    }

  private:
    // The receiver of the clipboard's signal. When it is destroyed the connection ends, so the
    // handler can't run on a deleted object.
    QObject context_;
    std::int64_t count_ = 0;
};

}  // namespace

std::shared_ptr<Pasteboard> systemPasteboard() {
    // Created at the first call and shared after that. The constructor connects to the
    // application's clipboard, so the QGuiApplication must exist by then; changes before that call
    // aren't counted.
    static std::shared_ptr<Pasteboard> board = std::make_shared<SystemPasteboard>();
    return board;
}

}  // namespace quorvant::app
