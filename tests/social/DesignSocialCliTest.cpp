// The design and social tools through the built quorvant program: worked examples, error
// sentences and exit codes as a user meets them.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Handed unchanged to posix_spawn, so the program under test sees the same environment as the test
// run. POSIX leaves it to the program to declare this variable itself.
extern char** environ;

namespace {

// The code stays -1 when a pipe or the spawn fails or when a signal ends the child. An exit status
// lies between 0 and 255, so -1 can't be mistaken for one.
struct Outcome {
    std::string out, err;
    int code = -1;
};

// Reads until end of file or an error, then closes the descriptor, which the caller must not use
// again. End of file comes only once no process holds the pipe's write end.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// Small outputs only: standard output is read to its end before standard error.
Outcome run(std::vector<std::string> args, const std::optional<std::string>& input = {}) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // File actions run in the order they were added, so these closes come after the copies onto 0,
    // 1 and 2. If the child kept in[1], its own standard input would never reach its end.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    args.insert(args.begin(), QUORVANT_BIN);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so args must not change from here until the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, QUORVANT_BIN, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent gives up the child's ends. With out[1] or err[1] still open here, drain would
    // wait forever.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (input) {
        EXPECT_EQ(write(in[1], input->data(), input->size()), static_cast<ssize_t>(input->size()));
    }
    // Closed with or without input, so that a tool reading standard input sees its end.
    close(in[1]);
    Outcome o;
    o.out = drain(out[0]);
    o.err = drain(err[0]);
    // Without a child there is nothing to wait for, and both drains have already returned empty
    // text.
    if (rc != 0) return o;
    int status = 0;
    waitpid(pid, &status, 0);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

TEST(DesignSocialCliTest, WorkedExamples) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> input;
        std::string out;
    };
    // The numbers can be checked by hand: 6.40 × 3.60 in at 300 DPI is 1920 × 1080 pixels, and
    // 6.40 × 2.54 gives 16.256, shown as 16.3 cm. In hashtags.dedupe, #A goes because it differs
    // from #a only in case, while the plain word c stays.
    const std::vector<Case> cases = {
        {{"run", "palette.shades", "-t", "#0070F3"},
         {},
         "Tints   #2685F5  #4D9BF7  #73B0F8  #99C6FA  #BFDBFC\nShades  #005FCF  #004EAA  #003E86  "
         "#002D61  "
         "#001C3D\n"},
        {{"run", "palette.scale"}, "not a colour", "Couldn’t read that color.\n"},
        {{"run", "css.clamp"}, {}, "font-size: clamp(1rem, 0.296rem + 3.005vw, 3rem);\n"},
        {{"run", "css.radius", "-p", "br=0"}, {}, "border-radius: 12px 12px 0px 12px;\n"},
        {{"run", "aspect"},
         {},
         "Ratio      16:9 (1.778:1)\nNew size   1280 × 720\nPixels     2.07 MP\n"},
        {{"run", "aspect.dpi"}, {}, "6.40 × 3.60 in\n16.3 × 9.1 cm\nat 300 DPI\n"},
        {{"run", "hashtags.tags"},
         "new york, summer 2024\nbeach,beach",
         "#NewYork #Summer2024 #Beach\n"},
        {{"run", "hashtags.dedupe", "-t", "#a #b #A c"}, {}, "#a #b c\n"},
        {{"run", "thread", "-t", "Short enough."}, {}, "Short enough.\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args, c.input);
        EXPECT_EQ(o.code, 0) << c.args[1] << o.err;
        EXPECT_EQ(o.out, c.out) << c.args[1];
    }
    // "Hello world" has 11 characters, so 280 − 11 leaves 269. Only the first line and the SMS
    // line are compared, which leaves the other rows free to change.
    const Outcome limits = run({"run", "limits", "-t", "Hello world"});
    EXPECT_EQ(limits.out.substr(0, limits.out.find('\n')),
              "X post                   11 / 280  269 left");
    EXPECT_NE(limits.out.find("\n\nSMS                  11 chars · 1 message (GSM)"),
              std::string::npos);
}

TEST(DesignSocialCliTest, ErrorSentences) {
    // A refused parameter gives exit code 1 and one sentence on standard error, with nothing on
    // standard output.
    const Outcome viewport = run({"run", "css.clamp", "-p", "maxVw=300"});
    EXPECT_EQ(viewport.code, 1);
    EXPECT_EQ(viewport.err, "Max viewport must be larger than min viewport.\n");
    EXPECT_TRUE(viewport.out.empty());
}

}  // namespace
