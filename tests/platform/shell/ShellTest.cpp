// The process runner: argument vectors, both streams, exit status, repair, and the bounds a run
// keeps (time, output, cancellation) without stalling or leaving children behind.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/ToolError.hpp"
#include "platform/shell/Shell.hpp"

namespace quorvant {
namespace {

using namespace std::chrono_literals;

std::string sh(const std::string& script, const Shell::Options& options = {}) {
    return Shell::run("/bin/sh", {"-c", script}, options);
}

// The failure message of a run that must fail with ToolError.failed.
std::string failure(const std::string& script, const Shell::Options& options = {}) {
    try {
        sh(script, options);
    } catch (const ToolError& e) {
        EXPECT_EQ(e.kind(), ToolError::Kind::failed);
        return e.errorDescription();
    }
    ADD_FAILURE() << "no failure for " << script;
    return {};
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(Shell, OutputIsReturnedWholeAndRepaired) {
    EXPECT_EQ(sh("printf 'one\\ntwo\\n'"), "one\ntwo\n");
    EXPECT_EQ(sh("printf '\\377A'"),
              "\xEF\xBF\xBD"
              "A");
    EXPECT_EQ(sh("true"), "");
}

TEST(Shell, ArgumentsReachTheProgramUnchanged) {
    const std::vector<std::string> args = {"%s|", "a b", "\"q\" 'r'", "$HOME", "*", "; ls", ""};
    EXPECT_EQ(Shell::run("/usr/bin/printf", args), "a b|\"q\" 'r'|$HOME|*|; ls||");
}

TEST(Shell, NonZeroStatusFailsWithTrimmedErrorOutput) {
    EXPECT_EQ(failure("echo lost; printf '  word \\n' >&2; exit 2"), "word");
    EXPECT_EQ(failure("exit 1"), "");
    EXPECT_EQ(failure("printf '\\342\\200\\250 bad\\377 \\t\\n' >&2; exit 3"), "bad\xEF\xBF\xBD");
    // Ended by a signal: a failure too.
    EXPECT_EQ(failure("echo gone >&2; kill -9 $$"), "gone");
}

TEST(Shell, GivenEnvironmentIsTheChildsWhole) {
    ::setenv("QUORVANT_SHELL_TEST", "ours", 1);
    Shell::Options options;
    EXPECT_NE(Shell::run("/usr/bin/env", {}, options).find("QUORVANT_SHELL_TEST=ours\n"),
              std::string::npos);
    // Values reach it as they are, never read by a shell.
    options.environment = std::vector<std::string>{"LC_ALL=C.UTF-8", "A=$(id) `x` ; *"};
    EXPECT_EQ(Shell::run("/usr/bin/env", {}, options), "LC_ALL=C.UTF-8\nA=$(id) `x` ; *\n");
    options.environment = std::vector<std::string>{};
    EXPECT_EQ(Shell::run("/usr/bin/env", {}, options), "");
    ::unsetenv("QUORVANT_SHELL_TEST");
    // An entry without a name and a value is refused before anything starts.
    const std::vector<std::string> refused = {"NOVALUE", "=value", std::string("A=b\0c", 5), ""};
    for (const std::string& bad : refused) {
        options.environment = std::vector<std::string>{bad};
        EXPECT_THROW(Shell::run("/usr/bin/env", {}, options), ShellLaunchError) << bad;
    }
}

TEST(Shell, ProgramThatCannotStartThrowsTheLaunchError) {
    for (const std::string path : {"/no/such/program", "relative/program", "/etc/hostname"}) {
        EXPECT_THROW(Shell::run(path, {}), ShellLaunchError) << path;
        try {
            Shell::run(path, {});
        } catch (const ToolError&) {
            ADD_FAILURE() << "a ToolError for " << path;
        } catch (const ShellLaunchError&) {
        }
    }
}

TEST(Shell, StandardInputTextAndNoInputAtAll) {
    Shell::Options options;
    options.input = "line one\nline two";
    EXPECT_EQ(Shell::run("/bin/cat", {}, options), "line one\nline two");
    // Big enough that writing it and reading the echo must interleave.
    options.input = std::string(3 << 20, 'x');
    EXPECT_EQ(Shell::run("/bin/cat", {}, options).size(), std::size_t{3} << 20);
    // A child that never reads its input still ends normally.
    EXPECT_EQ(sh("echo done", options), "done\n");
    // Without input text the child reads an empty standard input, never ours.
    EXPECT_EQ(Shell::run("/bin/cat", {}), "");
}

TEST(Shell, ErrorFloodWhileOutputIsOpenDoesNotStall) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(sh("head -c 8000000 /dev/zero >&2; echo done; head -c 8000000 /dev/zero >&2"),
              "done\n");
    EXPECT_LT(secondsSince(start), 20.0);
    EXPECT_EQ(failure("head -c 3000000 /dev/zero | tr '\\0' e >&2; exit 4").size(), 3000000u);
}

TEST(Shell, NoDescriptorOfOursReachesTheChild) {
    // Deliberately without close-on-exec, and far from the one ls opens for the folder.
    const int opened = ::open("/dev/null", O_RDONLY);
    const int leaked = ::dup2(opened, 57);
    ::close(opened);
    ASSERT_EQ(leaked, 57);
    const std::string fds = Shell::run("/bin/ls", {"/proc/self/fd"});
    ::close(leaked);
    // ls sees its three streams and the folder it lists, nothing else.
    std::vector<std::string> names;
    std::size_t from = 0;
    for (std::size_t nl; (nl = fds.find('\n', from)) != std::string::npos; from = nl + 1)
        names.push_back(fds.substr(from, nl - from));
    EXPECT_LE(names.size(), 4u) << fds;
    for (const std::string& n : names) EXPECT_NE(n, std::to_string(leaked)) << fds;
}

TEST(Shell, ChildLeadsItsOwnProcessGroup) {
    const std::string out = sh("echo $$; cut -d' ' -f5 /proc/$$/stat");
    const std::size_t nl = out.find('\n');
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(out.substr(0, nl + 1), out.substr(nl + 1)) << out;
    EXPECT_NE(out.substr(0, nl), std::to_string(::getpgrp()));
}

TEST(Shell, TimeLimitKillsTheWholeGroup) {
    Shell::Options options;
    options.timeLimit = 300ms;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(failure("sleep 30 & sleep 30", options),
              "\u201csh\u201d took longer than 1 second and was stopped.");
    EXPECT_LT(secondsSince(start), 5.0);
    options.timeLimit = 120s;
    EXPECT_EQ(failure("exit 9", options), "");
}

TEST(Shell, HelperLeftBehindDoesNotHoldTheRun) {
    const auto start = std::chrono::steady_clock::now();
    // The helper keeps both pipes open; the run ends with the child it started.
    EXPECT_EQ(sh("sleep 30 & echo hi"), "hi\n");
    EXPECT_LT(secondsSince(start), 5.0);
    // A child that closes its streams early is still waited for, not killed.
    EXPECT_EQ(failure("exec >&- 2>&-; sleep 0.3; exit 5"), "");
}

TEST(Shell, OutputPastTheCapStopsTheRun) {
    Shell::Options options;
    options.outputCap = std::size_t{1} << 20;
    EXPECT_EQ(failure("head -c 5000000 /dev/zero", options),
              "\u201csh\u201d wrote more than 1 MB and was stopped.");
    EXPECT_EQ(failure("head -c 5000000 /dev/zero >&2", options),
              "\u201csh\u201d wrote more than 1 MB and was stopped.");
    EXPECT_EQ(sh("head -c 1000 /dev/zero", options).size(), 1000u);
}

TEST(Shell, CancellationKillsTheChild) {
    std::stop_source source;
    Shell::Options options;
    options.stop = source.get_token();
    std::jthread canceller([&] {
        std::this_thread::sleep_for(200ms);
        source.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(sh("sleep 30", options), ShellCancelled);
    EXPECT_LT(secondsSince(start), 5.0);
    // Already stopped: nothing starts.
    EXPECT_THROW(sh("echo never", options), ShellCancelled);
}

TEST(Shell, RunsAtOnceOnSeveralThreads) {
    std::vector<std::string> results(4);
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < results.size(); ++i)
            threads.emplace_back(
                [&results, i] { results[i] = Shell::run("/bin/echo", {std::to_string(i)}); });
    }
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], std::to_string(i) + "\n");
}

}  // namespace
}  // namespace quorvant
