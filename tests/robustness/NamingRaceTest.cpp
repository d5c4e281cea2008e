// Outputs claimed at once by many threads and several processes land under their own names.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "TestSupport.hpp"
#include "core/tool/OutputNaming.hpp"

using namespace quorvant;
using quorvant::testing::ScratchDir;

namespace {

std::string contentsOf(const Path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(NamingRaceTest, ThreadsAndProcessesNeverShareAName) {
    ScratchDir dir;
    auto source = dir.write("report.txt", "source");
    constexpr int kProcesses = 4, kThreads = 4, kEach = 20;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, p, t] {
                    for (int i = 0; i < kEach; ++i) {
                        std::string body =
                            std::to_string(p) + "/" + std::to_string(t) + "/" + std::to_string(i);
                        body +=
                            std::string(4096, 'x');  // large enough that a shared file would show
                        OutputNaming::writeNew(source, "copy", {}, {}, body);
                    }
                });
            }
            for (auto& th : threads) th.join();
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> bodies;
    int outputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path() == source) continue;
        ++outputs;
        std::string body = contentsOf(entry.path());
        EXPECT_EQ(body.size(), body.find('x') + 4096) << entry.path();
        bodies.insert(body);
    }
    EXPECT_EQ(outputs, kProcesses * kThreads * kEach);
    EXPECT_EQ(bodies.size(), static_cast<std::size_t>(outputs));
    EXPECT_EQ(contentsOf(source), "source");
}

}  // namespace
