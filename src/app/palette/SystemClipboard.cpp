#include "app/palette/SystemClipboard.hpp"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

namespace quorvant::app {

std::vector<Path> SystemClipboard::files() const {
    std::vector<Path> out;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls()) return out;
    for (const QUrl& url : data->urls()) {
        // A web address is not a file; the palette then reads the clipboard as text.
        if (!url.isLocalFile()) return {};
        out.emplace_back(url.toLocalFile().toStdString());
    }
    return out;
}

QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

namespace {

// Text whose two forms were made on the worker: this program reads the QString, every other
// program gets the UTF-8 bytes as they are. QMimeData's own text would be converted to UTF-8 on
// the GUI thread at each paste, megabytes at a time.
class PreparedText : public QMimeData {
  public:
    explicit PreparedText(ClipboardText text) : text_(std::move(text)) {}
    QStringList formats() const override {
        return {QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
    }
    bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        if (!hasFormat(mimeType)) return {};
        if (type.id() == QMetaType::QString) return text_.text;
        return text_.utf8;
    }

  private:
    ClipboardText text_;
};

}  // namespace

void SystemClipboard::writeText(const ClipboardText& text) {
    QGuiApplication::clipboard()->setMimeData(new PreparedText(text));
}

void SystemClipboard::writeImage(const std::vector<std::uint8_t>& png) {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(png.data()),
                                                          static_cast<qsizetype>(png.size())));
    QGuiApplication::clipboard()->setMimeData(data);
}

void SystemClipboard::writeFiles(const std::vector<Path>& files) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome("copy");
    for (const Path& f : files) {
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(f.string()));
        urls.push_back(url);
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    QGuiApplication::clipboard()->setMimeData(data);
}

void revealInFiles(const std::vector<Path>& files) {
    if (files.empty()) return;
    QStringList uris;
    for (const Path& f : files)
        uris << QUrl::fromLocalFile(QString::fromStdString(f.string())).toString();
    // The folder path is one argument, never a shell string.
    const QString folder =
        QUrl::fromLocalFile(QString::fromStdString(files.front().parent_path().string()))
            .toString();
    auto openFolder = [folder] { QProcess::startDetached(QStringLiteral("xdg-open"), {folder}); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    // Asked without waiting, so a file manager that is slow to start never holds the GUI.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolder](QDBusPendingCallWatcher* w) {
                         if (w->isError()) openFolder();
                         w->deleteLater();
                     });
}

}  // namespace quorvant::app
