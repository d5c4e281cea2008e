// Drives the built quorvant program: exact output, standard error and exit codes.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "../developer/OpenSSLCommand.hpp"
#include "TestSupport.hpp"

extern char** environ;

namespace {

struct Outcome {
    std::string out, err;
    int code = -1;
};

// Runs quorvant with the arguments; `input` is piped to standard input, or /dev/null when absent.
Outcome runQuorvant(const std::vector<std::string>& args, std::optional<std::string> input = {},
                    const std::vector<std::string>& extraEnv = {}) {
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input) {
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> argv = {QUORVANT_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawn(&pid, QUORVANT_BIN, &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    Outcome o;
    if (rc != 0) return o;
    // Written from its own thread, so that an input larger than the pipe can hold never
    // waits on output nobody is reading yet.
    std::signal(SIGPIPE, SIG_IGN);  // a program that stops reading ends the write, not the test
    std::thread writer([fd = in[1], input] {
        if (input) {
            const char* p = input->data();
            std::size_t left = input->size();
            while (left > 0) {
                const ssize_t n = write(fd, p, left);
                if (n <= 0) break;  // the program stopped reading
                p += n;
                left -= static_cast<std::size_t>(n);
            }
        }
        close(fd);
    });
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0 && poll(fds, 2, 10000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? o.out : o.err).append(buffer, static_cast<std::size_t>(n));
            }
        }
    }
    writer.join();
    int status = 0;
    waitpid(pid, &status, 0);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

TEST(CliTest, VerbsOutputAndCodes) {
    struct Case {
        std::vector<std::string> args;
        std::string outStart, err;
        int code;
    } cases[] = {
        {{"help"}, "usage: quorvant run", "", 0},
        {{"help", "nosuch"}, "", "No tool \u201cnosuch\u201d.\n", 1},
        {{"list", "zzzzqqq"}, "", "", 0},
        {{"run", "annotate.capture"}, "", "This tool needs the Quorvant app.\n", 1},
        {{"run", "recorder.nosuch"},
         "",
         "Unknown mode \u201cnosuch\u201d. Modes: \u201cscreen, webcam, voice, dictation, "
         "meeting\u201d.\n",
         1},
        {{"run", "case", "--bogus"}, "", "Unknown option --bogus.\n", 1},
    };
    for (const auto& c : cases) {
        Outcome o = runQuorvant(c.args);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.out.substr(0, c.outStart.size()), c.outStart);
        if (c.code == 64) {
            EXPECT_EQ(o.err.rfind("usage: quorvant run", 0), 0u);
            EXPECT_TRUE(o.out.empty());
        } else {
            EXPECT_EQ(o.err, c.err);
        }
    }
}

TEST(CliTest, OutputEndsWithOneLineFeed) {
    Outcome help = runQuorvant({"help", "calendar"});
    EXPECT_EQ(help.code, 0);
    ASSERT_FALSE(help.out.empty());
    EXPECT_EQ(help.out.back(), '\n');
    EXPECT_NE(help.out.substr(help.out.size() - 2), "\n\n");
    Outcome list = runQuorvant({"ls"});
    // Other tools come before it in the catalogue order, so the line is looked for, not placed.
    EXPECT_NE(
        ("\n" + list.out).find("\nannotate.capture             Screenshot editor: Capture area\n"),
        std::string::npos);
}

TEST(CliTest, StandardInput) {
    // Piped text feeds a text tool; -t wins over it; a terminal or nothing gives empty text.
    EXPECT_EQ(runQuorvant({"run", "case.upper"}, std::string("piped text")).out, "PIPED TEXT\n");
    EXPECT_EQ(runQuorvant({"run", "case.upper", "-t", "given"}, std::string("piped")).out,
              "GIVEN\n");
    Outcome nothing = runQuorvant({"run", "case.upper"});
    EXPECT_EQ(nothing.code, 0);
    EXPECT_EQ(nothing.out, "");
    // Bytes that are not UTF-8 are refused rather than run as no text.
    Outcome bytes = runQuorvant({"run", "case.upper"}, std::string("a\xff"
                                                                   "b"));
    EXPECT_EQ(bytes.code, 1);
    EXPECT_EQ(bytes.out, "");
    EXPECT_EQ(bytes.err, "Standard input isn\u2019t UTF-8 text.\n");
}

TEST(CliTest, HashesReadStandardInputAsAStream) {
    // Megabytes of two-, three- and four-byte characters, so that pieces end inside characters.
    std::string big;
    while (big.size() < (std::size_t{3} << 20)) big += "\u00e9\u20ac\U0001F600x";
    for (const auto& [args, option] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"run", "hash.sha256"}, "-sha256"},
             {{"run", "hash.md5"}, "-md5"},
             {{"run", "hmac.sha512", "-p", "key=k"}, "-sha512 -mac HMAC -macopt key:k"}}) {
        Outcome o = runQuorvant(args, big);
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.out, quorvant::testing::opensslDgst(option, big) + "\n") << args[1];
    }
    // Bad bytes far into the input, or a character cut short at its very end, still refuse it.
    for (const std::string& bad : {big + "\xff" + big, big + "\xe2\x82"}) {
        Outcome o = runQuorvant({"run", "hash.sha256"}, bad);
        EXPECT_EQ(o.code, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "Standard input isn\u2019t UTF-8 text.\n");
    }
    EXPECT_EQ(runQuorvant({"run", "hash.md5", "-t", "abc"}, big).out,
              "900150983cd24fb0d6963f7d28e17f72\n");
}

}  // namespace
