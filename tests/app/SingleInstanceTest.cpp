// Handing arguments to the running program: the frames, the private folder and a real hand-off.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

#include "AppTestSupport.hpp"
#include "TestSupport.hpp"
#include "app/SingleInstance.hpp"
#include "app/links/LaunchHandOff.hpp"

namespace quorvant::app {
namespace {

using quorvant::testing::ensureApp;
using quorvant::testing::ScopedEnv;
using quorvant::testing::ScratchDir;

TEST(SingleInstanceTest, FramesRoundTripAndBadFramesAreRefused) {
    const QStringList cases[] = {
        {}, {"--toolbox"}, {"quorvant://run/case?text=\u00E9t\u00E9", "a b", "\u2026"}};
    for (const auto& args : cases) {
        EXPECT_EQ(SingleInstance::decode(SingleInstance::encode(args)), args);
    }
    QByteArray frame = SingleInstance::encode({"abc"});
    EXPECT_FALSE(SingleInstance::decode(frame.left(frame.size() - 1)));
    EXPECT_FALSE(SingleInstance::decode(frame + "x"));
    EXPECT_FALSE(SingleInstance::decode(QByteArray("\x7F\xFF\xFF\xFF", 4)));
    EXPECT_FALSE(SingleInstance::decode(QByteArray("\0\0\0\2\xC3\x28", 6)));
    EXPECT_FALSE(SingleInstance::decode(QByteArray("\0\0", 2)));
}

TEST(SingleInstanceTest, FolderIsPrivateOrRefused) {
    ScratchDir runtime;
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
    auto folder = SingleInstance::socketFolder();
    ASSERT_TRUE(folder);
    struct stat st {};
    ASSERT_EQ(::stat(folder->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ::chmod(folder->c_str(), 0755);
    EXPECT_FALSE(SingleInstance::socketFolder());
}

TEST(SingleInstanceTest, ASecondStartHandsItsArgumentsOver) {
    ensureApp();
    ScratchDir runtime;
    const auto socket = runtime.path() / "app.socket";
    // Nobody listens yet: the second start runs on its own.
    EXPECT_FALSE(SingleInstance::handOff(socket, {"--toolbox"}));

    SingleInstance running;
    QStringList received;
    running.onArguments = [&received](const QStringList& a) { received = a; };
    ASSERT_TRUE(running.listen(socket));

    std::atomic<int> taken{-1};
    std::thread second([&] {
        taken = SingleInstance::handOff(socket, {"quorvant://palette", "x"}) ? 1 : 0;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return taken.load() != -1; }, 10000));
    second.join();
    EXPECT_EQ(taken.load(), 1);
    EXPECT_EQ(received, (QStringList{"quorvant://palette", "x"}));
}

// The starting process hands over without Qt, in the same frames, and only to a lock owner.
TEST(SingleInstanceTest, TheStartingProcessHandsOverWithoutQt) {
    ensureApp();
    const std::vector<std::string> args{"quorvant://run?tool=case.upper&text=\u00E9t\u00E9",
                                        "/a b/c", ""};
    QStringList qargs;
    for (const auto& a : args) qargs << QString::fromStdString(a);
    const QByteArray qt = SingleInstance::encode(qargs);
    EXPECT_EQ(links::encodeFrame(args), std::string(qt.constData(), qt.size()));

    ScratchDir runtime;
    const auto socket = runtime.path() / "app.socket";
    SingleInstance running;
    QStringList received;
    running.onArguments = [&received](const QStringList& a) { received = a; };
    // Listening without the lock: nobody owns the program, so nothing is handed over.
    ASSERT_TRUE(running.listen(socket));
    EXPECT_FALSE(links::handOffToRunning(runtime.path(), args));
    ASSERT_EQ(running.claim(SingleInstance::lockPath(socket)), SingleInstance::Claim::owner);

    std::atomic<int> taken{-1};
    std::thread second([&] { taken = links::handOffToRunning(runtime.path(), args) ? 1 : 0; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return taken.load() != -1; }, 10000));
    second.join();
    EXPECT_EQ(taken.load(), 1);
    EXPECT_EQ(received, qargs);
}

TEST(SingleInstanceTest, LaunchPathsResolveAgainstTheStartingFolder) {
    const std::filesystem::path here = "/home/u/work";
    const struct {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"notes.txt", "../b.png", "/abs/c"},
         {"/home/u/work/notes.txt", "/home/u/b.png", "/abs/c"}},
        {{"quorvant://open?tool=case", "file:///x/y", "https://e.org/a"},
         {"quorvant://open?tool=case", "file:///x/y", "https://e.org/a"}},
        {{"--drop", "a", "./b", "--toolbox", "c"},
         {"--drop", "/home/u/work/a", "/home/u/work/b", "--toolbox", "/home/u/work/c"}},
        {{"--tool", "case", "--input", "hi there"}, {"--tool", "case", "--input", "hi there"}},
        {{"--annotate", "shot.png", "--pdfedit", "--toolbox"},
         {"--annotate", "/home/u/work/shot.png", "--pdfedit", "--toolbox"}},
        // A value that names something is no path: a step of the tour, a tool, a text.
        {{"--onboarding", "permissions", "notes.txt"},
         {"--onboarding", "permissions", "/home/u/work/notes.txt"}},
        {{"--onboarding", "finish", "--tool", "b64", "--input", "x.txt"},
         {"--onboarding", "finish", "--tool", "b64", "--input", "x.txt"}},
        // Only the tour's own steps are its value; anything else stays an opened item.
        {{"--onboarding", "Permissions"}, {"--onboarding", "/home/u/work/Permissions"}},
        {{"--run", "a.png", "--scroll-bottom", "--drop"},
         {"--run", "/home/u/work/a.png", "--scroll-bottom", "--drop"}},
    };
    for (const auto& c : cases) EXPECT_EQ(links::resolveLaunchArguments(c.in, here), c.out);
}

TEST(SingleInstanceTest, AStaleSocketIsReplaced) {
    ensureApp();
    ScratchDir runtime;
    const auto socket = runtime.path() / "app.socket";
    // What a killed instance leaves: a bound socket file that nobody listens on.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socket.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(socket));
    EXPECT_FALSE(SingleInstance::handOff(socket, {"--toolbox"}));
    SingleInstance again;
    EXPECT_TRUE(again.listen(socket));
}

TEST(SingleInstanceTest, OnlyTheLockOwnerRunsAndRemovesTheSocket) {
    ensureApp();
    ScratchDir runtime;
    const auto socket = runtime.path() / "app.socket";
    const auto lock = SingleInstance::lockPath(socket);
    EXPECT_EQ(lock, runtime.path() / "app.lock");
    {
        auto first = std::make_unique<SingleInstance>();
        ASSERT_EQ(first->claim(lock), SingleInstance::Claim::owner);
        ASSERT_TRUE(first->listen(socket));
        {
            // A second start, even one that thinks the socket is stale, neither runs nor
            // touches the owner's socket, and leaves it there when it ends.
            SingleInstance second;
            EXPECT_EQ(second.claim(lock), SingleInstance::Claim::running);
            EXPECT_FALSE(second.owner());
            EXPECT_FALSE(second.listen(socket));
        }
        EXPECT_TRUE(std::filesystem::exists(socket));
        std::atomic<int> taken{-1};
        std::thread later([&] { taken = SingleInstance::handOff(socket, {"x"}) ? 1 : 0; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return taken.load() != -1; }, 10000));
        later.join();
        EXPECT_EQ(taken.load(), 1);

        // The owner's end frees the lock and removes its socket.
        first.reset();
        EXPECT_FALSE(std::filesystem::exists(socket));
    }
    SingleInstance next;
    EXPECT_EQ(next.claim(lock), SingleInstance::Claim::owner);
    // A lock path that cannot hold a lock is reported as such.
    SingleInstance elsewhere;
    EXPECT_EQ(elsewhere.claim(runtime.path() / "missing" / "app.lock"),
              SingleInstance::Claim::unavailable);
}

}  // namespace
}  // namespace quorvant::app
