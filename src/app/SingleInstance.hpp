// One desktop program per user: a later start hands its arguments to the running one over a
// local socket in a private per-user folder, and exits.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace quorvant::app {

class SingleInstance : public QObject {
  public:
    // $XDG_RUNTIME_DIR/quorvant, else a quorvant-<uid> folder under the temporary folder, made
    // 0700; nothing when it cannot be made or is not ours alone.
    static std::optional<std::filesystem::path> socketFolder();
    static std::optional<std::filesystem::path> socketPath();

    // Frames for the socket: a 4-byte big-endian length, then the arguments joined by NUL.
    static QByteArray encode(const QStringList& arguments);
    // Nothing for a frame that is incomplete, too long or not UTF-8.
    static std::optional<QStringList> decode(const QByteArray& frame);

    // True when a running instance took `arguments`.
    static bool handOff(const std::filesystem::path& socket, const QStringList& arguments);

    // Starts answering later starts; false when the socket cannot be made.
    bool listen(const std::filesystem::path& socket);

    // Called on the GUI thread with each hand-off from a process of the same user.
    std::function<void(const QStringList&)> onArguments;

    static constexpr int kMaxFrame = 1 << 20;

  private:
    void accept();
    QLocalServer* server_ = nullptr;
};

}  // namespace quorvant::app
