// One desktop program per user: the start that holds the instance lock runs; a later start hands
// its arguments to the running one over a local socket in a private per-user folder, and exits.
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
    // The instance lock beside the socket.
    static std::filesystem::path lockPath(const std::filesystem::path& socket);

    SingleInstance() = default;
    // The owner removes the socket it listened on; nobody else ever does.
    ~SingleInstance() override;

    enum class Claim { owner, running, unavailable };
    // Takes the instance lock (flock on `lockFile`) for this object's life: `owner` when this
    // process is the one instance, `running` when another process holds it, `unavailable` when
    // the lock file cannot be used.
    Claim claim(const std::filesystem::path& lockFile);
    bool owner() const { return lockFd_ >= 0; }

    // Frames for the socket: a 4-byte big-endian length, then the arguments joined by NUL.
    static QByteArray encode(const QStringList& arguments);
    // Nothing for a frame that is incomplete, too long or not UTF-8.
    static std::optional<QStringList> decode(const QByteArray& frame);

    // True when a running instance took `arguments`.
    static bool handOff(const std::filesystem::path& socket, const QStringList& arguments);

    // Starts answering later starts; false when the socket cannot be made. A socket already at
    // that path is taken as stale and replaced; after a claim found another instance, nothing is
    // done and the answer is false.
    bool listen(const std::filesystem::path& socket);

    // Stops answering later starts and removes the socket, keeping the lock: a start from now on
    // waits for this process to end instead of handing over to it.
    void stopListening();

    // Called on the GUI thread with each hand-off from a process of the same user.
    std::function<void(const QStringList&)> onArguments;

    static constexpr int kMaxFrame = 1 << 20;

  private:
    void accept();
    QLocalServer* server_ = nullptr;
    std::optional<std::filesystem::path> socket_;  // the socket this object made
    int lockFd_ = -1;
    bool heldElsewhere_ = false;  // the last claim found another instance
};

}  // namespace quorvant::app
