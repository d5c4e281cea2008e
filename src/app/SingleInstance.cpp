/*
 * Lets the running program take over the arguments of later starts. An exclusive lock on a file
 * beside the socket decides who owns the place; claim() comes before listen(), which declines when
 * the lock was found held elsewhere. A later start sends its arguments with handOff() as one
 * frame, a four-byte length and then the text. On the owner's side accept() gathers the bytes,
 * decodes them, answers with one byte and passes the list to onArguments.
 */
#include "app/SingleInstance.hpp"

#include "app/links/LaunchHandOff.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>
#include <cerrno>
#include <cstdlib>

namespace quorvant::app {

namespace {

constexpr char kAck = 'k';

}  // namespace

std::optional<std::filesystem::path> SingleInstance::socketFolder() {
    // The same folder the starting process looks in before the desktop module loads.
    return links::instanceFolder();
}

std::optional<std::filesystem::path> SingleInstance::socketPath() {
    auto folder = socketFolder();
    if (!folder) return std::nullopt;
    return *folder / "app.socket";
}

std::filesystem::path SingleInstance::lockPath(const std::filesystem::path& socket) {
    return socket.parent_path() / "app.lock";
}

SingleInstance::~SingleInstance() {
    // The socket goes while the lock is still held; after the release, the next start could
    // already have its own socket at this path, and that one would be removed.
    stopListening();
    // Closing the descriptor releases the lock for the next start.
    if (lockFd_ >= 0) ::close(lockFd_);
}

void SingleInstance::stopListening() {
    if (server_ && socket_) {
        server_->close();
        std::error_code ec;
        // With the error code a failed removal is passed over instead of thrown, which matters as
        // the destructor comes through here.
        std::filesystem::remove(*socket_, ec);
        socket_.reset();
    }
}

SingleInstance::Claim SingleInstance::claim(const std::filesystem::path& lockFile) {
    if (lockFd_ >= 0) return Claim::owner;
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a special
    // file, which the check below then turns away. O_CLOEXEC keeps the descriptor out of programs
    // started from here, which could otherwise hold the lock after this one has ended.
    const int fd =
        ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        return Claim::unavailable;
    }
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        // Read before close(), which may change errno. Only a lock held by someone else counts as
        // running; other errors say nothing about another instance.
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        heldElsewhere_ = taken;
        return taken ? Claim::running : Claim::unavailable;
    }
    lockFd_ = fd;
    heldElsewhere_ = false;
    return Claim::owner;
}

QByteArray SingleInstance::encode(const QStringList& arguments) {
    // The arguments "a" and "bc" make the payload a, NUL, b, c, so the frame is 00 00 00 04 61 00
    // 62 63. An argument must not contain a NUL itself, or it would arrive as two.
    const QByteArray payload = arguments.join(QChar(u'\0')).toUtf8();
    QByteArray frame;
    const auto n = static_cast<quint32>(payload.size());
    frame.append(static_cast<char>((n >> 24) & 0xFF));
    frame.append(static_cast<char>((n >> 16) & 0xFF));
    frame.append(static_cast<char>((n >> 8) & 0xFF));
    frame.append(static_cast<char>(n & 0xFF));
    return frame + payload;
}

std::optional<QStringList> SingleInstance::decode(const QByteArray& frame) {
    if (frame.size() < 4) return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(frame.constData());
    const quint32 n = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
    // The length must match exactly: a frame cut short and one with bytes left over are both
    // refused.
    if (n > static_cast<quint32>(kMaxFrame) || frame.size() - 4 != static_cast<qsizetype>(n)) {
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder's result is lazy; storing it as a QString makes the decoding happen now, so that
    // hasError() can report bad bytes.
    const QString text = utf8(frame.mid(4));
    if (utf8.hasError()) return std::nullopt;
    // split() would turn empty text into one empty argument. A list holding just one empty
    // argument has length 0 too and arrives as an empty list.
    if (n == 0) return QStringList();
    return text.split(QChar(u'\0'));
}

// Blocks the caller, for up to about six seconds over the three waits. True means that the answer
// byte came back, not that the arguments have been acted on.
bool SingleInstance::handOff(const std::filesystem::path& socket, const QStringList& arguments) {
    QLocalSocket client;
    client.connectToServer(QString::fromStdString(socket.string()));
    if (!client.waitForConnected(1000)) return false;
    const QByteArray frame = encode(arguments);
    if (frame.size() - 4 > kMaxFrame) return false;
    client.write(frame);
    if (!client.waitForBytesWritten(2000)) return false;
    // The running instance answers once it has the whole frame.
    if (!client.waitForReadyRead(3000)) return false;
    return client.read(1) == QByteArray(1, kAck);
}

bool SingleInstance::listen(const std::filesystem::path& socket) {
    // While another instance holds the lock, the socket there is its live one (Qt's listen
    // would replace it without asking).
    if (heldElsewhere_) return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(socket.string());
    if (!server_->listen(name)) {
        // A socket left by a program that ended without cleaning up; nobody answered on it.
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) return false;
    }
    // Set only once listening has worked, so stopListening() doesn't remove a socket that this
    // instance never opened.
    socket_ = socket;
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (QLocalSocket* peer = server_->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        // The kernel supplies the peer's user id, and a process of another user is cut off before
        // its bytes are read.
        struct ucred cred {};
        socklen_t len = sizeof cred;
        if (::getsockopt(static_cast<int>(peer->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred,
                         &len) != 0 ||
            cred.uid != ::getuid()) {
            peer->abort();
            continue;
        }
        // The frame may come in pieces, so what has arrived is kept between signals and freed with
        // the peer.
        auto* buffer = new QByteArray;
        connect(peer, &QObject::destroyed, [buffer] { delete buffer; });
        // A peer that never finishes its frame is dropped.
        QTimer::singleShot(5000, peer, [peer] { peer->abort(); });
        connect(peer, &QLocalSocket::readyRead, this, [this, peer, buffer] {
            buffer->append(peer->readAll());
            // The limit is for the payload; the 4 is its length prefix.
            if (buffer->size() > kMaxFrame + 4) {
                peer->abort();
                return;
            }
            if (buffer->size() < 4) return;
            const auto* b = reinterpret_cast<const unsigned char*>(buffer->constData());
            const quint32 n =
                (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
            if (n > static_cast<quint32>(kMaxFrame)) {
                peer->abort();
                return;
            }
            if (buffer->size() < static_cast<qsizetype>(n) + 4) return;
            // Bytes after the first frame are cut off here, as decode() would refuse them.
            const auto arguments = decode(buffer->left(static_cast<qsizetype>(n) + 4));
            if (!arguments) {
                peer->abort();
                return;
            }
            // Answered before the arguments are handled, so that slow handling doesn't outlast the
            // sender's three-second wait.
            peer->write(QByteArray(1, kAck));
            peer->flush();
            peer->disconnectFromServer();
            if (onArguments) onArguments(*arguments);
        });
    }
}

}  // namespace quorvant::app
