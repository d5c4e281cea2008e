// Drives the built quorvant program: exact output, standard error and exit codes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.hpp"
#include "tools/developer/OpenSSLCommand.hpp"

namespace {

using quorvant::testing::ProgramOptions;
using quorvant::testing::ProgramRun;
using quorvant::testing::ScratchDir;

struct Outcome {
    std::string out, err;
    int code = -1;
};

// Runs quorvant with the arguments; `input` is piped to standard input, or /dev/null when absent.
Outcome runQuorvant(const std::vector<std::string>& args, std::optional<std::string> input = {},
                    const std::vector<std::string>& extraEnv = {}) {
    ProgramOptions options;
    options.input = std::move(input);
    // The given variables replace the test's own of the same name.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const auto& extra : extraEnv) replaced = replaced || extra.rfind(name, 0) == 0;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    options.env = std::move(env);
    ProgramRun r = quorvant::testing::runProgram(QUORVANT_BIN, args, options);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, 0) << r.err;
    return {std::move(r.out), std::move(r.err), r.code};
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

TEST(CliTest, ModesThatNeedAMissingModelSaySoInHelpAndStillFailWhenRun) {
    const std::string note = " (needs a model that isn\u2019t installed)\n";
    struct Case {
        std::string tool, line;
        bool marked;
    } cases[] = {
        {"analyze", "  tags                   Describe (tags)", true},
        {"analyze", "  codes                  Read QR / barcodes", false},
        {"semantic", "  search                 Search", true},
        {"write", "  summary                Summarize", true},
        {"write", "  prompt                 Free prompt", true},
        {"language", "  detect                 Detect language", false},
    };
    for (const auto& c : cases) {
        const std::string out = runQuorvant({"help", c.tool}).out;
        const std::string whole = "\n" + c.line + (c.marked ? note : std::string("\n"));
        EXPECT_NE(out.find(whole), std::string::npos) << c.tool << ": " << c.line << "\n" << out;
    }
    // Exactly the modes that always fail for want of a model are marked, across the catalogue.
    std::vector<std::string> marked;
    std::istringstream listed(runQuorvant({"list"}).out);
    for (std::string line; std::getline(listed, line);)
        if (line.ends_with(note.substr(0, note.size() - 1)))
            marked.push_back(line.substr(0, line.find(' ')));
    std::sort(marked.begin(), marked.end());
    const std::vector<std::string> expected = {
        "analyze.tags", "semantic.search", "write.ask",      "write.bullets", "write.concise",
        "write.expand", "write.formal",    "write.friendly", "write.prompt",  "write.proofread",
        "write.reply",  "write.rewrite",   "write.summary",  "write.title",   "write.tldr"};
    EXPECT_EQ(marked, expected);
    Outcome run = runQuorvant({"run", "write.summary", "-t", "Some text."});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "Needs a local language model.\n");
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

TEST(CliTest, AResultThatCannotBeWrittenFails) {
    // A full disk and a closed standard output both lose the result: that is a failure.
    struct Case {
        const char* name;
        ProgramOptions options;
        std::string reason;
    };
    ProgramOptions full;
    full.stdoutFile = "/dev/full";
    ProgramOptions closed;
    closed.closeStdout = true;
    for (const auto& c : {Case{"full", full, "No space left on device"},
                          Case{"closed", closed, "Bad file descriptor"}}) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"run", "hash.sha256", "-t", "hello"},
              std::vector<std::string>{"help", "case"}}) {
            ProgramRun r = quorvant::testing::runProgram(QUORVANT_BIN, args, c.options);
            EXPECT_EQ(r.code, 1) << c.name << " " << args[0];
            EXPECT_EQ(r.err, "Couldn\u2019t write the result: " + c.reason + ".\n") << c.name;
        }
    }
}

TEST(CliTest, PromptsAreErrorsNotResults) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> input;
        std::string out, err;
        int code;
    } cases[] = {
        {{"run", "encrypt"}, "secret", "", "Enter a password.\n", 1},
        {{"run", "palette.scale"}, "not a colour", "", "Couldn\u2019t read that color.\n", 1},
        {{"run", "calc", "-t", "2 3"}, {}, "", "\u26A0\uFE0E Unexpected \u201c3\u201d.\n", 1},
        {{"run", "percent.change", "-p", "from=0"},
         {},
         "",
         "Can\u2019t compute change from 0.\n",
         1},
        {{"run", "random.pick"}, {}, "", "Type one item per line in the input.\n", 1},
        {{"run", "units"},
         {},
         "",
         "Type a value with a unit, e.g. \u201c12 km\u201d or \u201c72 \u00B0F\u201d.\n",
         1},
        // A sheet with any answer is a result, its warnings included.
        {{"run", "calc", "-t", "2+3\n2 3"},
         {},
         "= 5\n\u26A0\uFE0E Unexpected \u201c3\u201d.\n",
         "",
         0},
    };
    for (const auto& c : cases) {
        Outcome o = runQuorvant(c.args, c.input);
        EXPECT_EQ(o.out, c.out) << c.args[1];
        EXPECT_EQ(o.err, c.err) << c.args[1];
        EXPECT_EQ(o.code, c.code) << c.args[1];
    }
    // A decrypted text that reads like a prompt is still the answer.
    Outcome sealed =
        runQuorvant({"run", "encrypt", "-p", "password=pw", "-t", "Enter a password."});
    ASSERT_EQ(sealed.code, 0) << sealed.err;
    Outcome opened = runQuorvant({"run", "encrypt.decrypt", "-p", "password=pw"}, sealed.out);
    EXPECT_EQ(opened.out, "Enter a password.\n");
    EXPECT_EQ(opened.code, 0);
}

TEST(CliTest, IgnoredPartsOfARequestAreNamed) {
    ScratchDir dir;
    const auto disk = dir.write("disk.iso", "not empty");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"run", "password", "-p", "lenght=64"},
         "\u201clenght\u201d isn\u2019t a parameter of Password generator. Did you mean "
         "\u201clength\u201d?\n"},
        {{"run", "password", "-p", "zzzzqqqq=1"},
         "\u201czzzzqqqq\u201d isn\u2019t a parameter of Password generator.\n"},
        {{"run", "hash.sha256", disk.string()},
         "Hash reads text; files are ignored. For files use \u201cfilehash\u201d.\n"},
        {{"run", "encrypt", "-p", "password=x", disk.string()},
         "Encrypt text reads text; files are ignored. For files use \u201cfileencrypt\u201d.\n"},
        {{"run", "case.upper", disk.string()}, "Case reads text; files are ignored.\n"},
    };
    for (const auto& c : cases) {
        Outcome o = runQuorvant(c.args);
        EXPECT_EQ(o.err, c.err) << c.args[1];
        EXPECT_EQ(o.code, 0) << c.args[1];
    }
    // The result is what it would be without the note.
    Outcome typo = runQuorvant({"run", "password", "-p", "lenght=64"});
    EXPECT_EQ(typo.out.size(), 21u) << typo.out;
    EXPECT_EQ(runQuorvant({"run", "hash.sha256", disk.string()}).out,
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\n");
}

TEST(CliTest, ErrorsQuoteInputShortAndOnOneLine) {
    // A megabyte that is no number: the message quotes its start only.
    Outcome big = runQuorvant({"run", "base.16"}, std::string(1 << 20, 'z'));
    EXPECT_EQ(big.code, 1);
    EXPECT_LT(big.err.size(), 400u) << big.err.substr(0, 400);
    EXPECT_EQ(std::count(big.err.begin(), big.err.end(), '\n'), 1);
    EXPECT_NE(big.err.find(std::string(80, 'z') + "\u2026"), std::string::npos);
    EXPECT_EQ(big.err.find(std::string(81, 'z')), std::string::npos);
    // Control characters and bytes that are not UTF-8 are written as escapes.
    Outcome help = runQuorvant({"help", "\xff\n\x1b[31m"});
    EXPECT_EQ(help.code, 1);
    EXPECT_EQ(help.err, "No tool \u201c\\xFF\\n\\x1B[31m\u201d.\n");
    Outcome option = runQuorvant({"run", "case", "--\x1b]0;title\x07"});
    EXPECT_EQ(option.err, "Unknown option --\\x1B]0;title\\x07.\n");
}

TEST(CliTest, AMisspeltVerbIsSaidAsSuch) {
    // With a display that can't be reached the desktop program never starts.
    for (const auto& [verb, meant] : std::vector<std::pair<std::string, std::string>>{
             {"runn", "run"}, {"lsit", "list"}, {"hepl", "help"}, {"RUN", "run"}}) {
        Outcome o = runQuorvant({verb, "case.upper"}, std::nullopt, {"DISPLAY=:99"});
        EXPECT_EQ(o.err, "\u201c" + verb +
                             "\u201d isn\u2019t a command. Did you mean \u201cquorvant " + meant +
                             "\u201d?\n");
        EXPECT_EQ(o.code, 64);
        EXPECT_EQ(o.out, "");
    }
}

TEST(CliTest, RunningOutOfMemoryIsASentence) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any limit allows";
#else
    // A gigabyte of input to a tool that needs all of it at once, in 512 MB of address space.
    ProgramOptions options;
    options.addressSpace = rlim_t{512} << 20;
    options.input = std::string(std::size_t{1} << 30, 'a');
    ProgramRun r = quorvant::testing::runProgram(QUORVANT_BIN, {"run", "case.upper"}, options);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.err, "Not enough memory for this input.\n");
    EXPECT_EQ(r.code, 1);
#endif
}

TEST(CliTest, FilesThatAreNotRegularAreRefusedAtOnce) {
    // A named pipe would hold these tools for ever: nothing ever writes into it.
    ScratchDir dir;
    for (const char* name : {"pipe.png", "pipe.pdf", "pipe.mp4"})
        ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"imgconvert", "pipe.png"},  {"imginspect.info", "pipe.png"},
        {"ocr.text", "pipe.png"},    {"pdfinfo.info", "pipe.pdf"},
        {"pdf2img.png", "pipe.pdf"}, {"mediainfo.info", "pipe.mp4"},
    };
    for (const auto& [command, file] : cases) {
        ProgramOptions options;
        options.timeLimit = std::chrono::seconds(30);
        ProgramRun r = quorvant::testing::runProgram(
            QUORVANT_BIN, {"run", command, (dir / file).string()}, options);
        EXPECT_FALSE(r.timedOut) << command;
        EXPECT_EQ(r.code, 1) << command;
        EXPECT_EQ(r.err,
                  "Couldn\u2019t read \u201c" + file + "\u201d: It isn\u2019t a regular file.\n")
            << command;
    }
}

TEST(CliTest, FilesAToolDoesNotTakeAreNamed) {
    ScratchDir dir;
    // The smallest PDF qpdf reads: one empty page, its table of objects rebuilt on reading.
    const std::string pdf =
        "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
        "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
        "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n";
    const auto a = dir.write("a.pdf", pdf);
    const auto b = dir.write("b.pdf", pdf);
    const auto c = dir.write("c.pdf", pdf);
    const auto notes = dir.write("notes.txt", "plain words");

    // A file of a kind the tool can't open fails the run by name; the others are still done.
    Outcome refused = runQuorvant({"run", "pdfinfo.info", a.string(), notes.string()});
    EXPECT_NE(refused.out.find("Pages"), std::string::npos) << refused.out;
    EXPECT_EQ(refused.err, "notes.txt: PDF text and info can\u2019t open this kind of file.\n");
    EXPECT_EQ(refused.code, 1);

    // A tool of one file says which files it left out.
    Outcome extra = runQuorvant({"run", "pdfinfo.info", a.string(), b.string(), c.string()});
    EXPECT_EQ(extra.err,
              "PDF text and info takes one file; \u201cb.pdf\u201d and 1 more were left out.\n");
    EXPECT_EQ(extra.code, 0);
    Outcome one = runQuorvant({"run", "pdfinfo.info", a.string(), b.string()});
    EXPECT_EQ(one.err, "PDF text and info takes one file; \u201cb.pdf\u201d was left out.\n");

    // A mode of one file in a tool of several says so too; the tool's other modes take them all.
    const auto split = dir / "split";
    std::filesystem::create_directory(split);
    Outcome cut = runQuorvant({"run", "split.split", a.string(), b.string(), "-o", split.string()});
    EXPECT_EQ(cut.err, "Split takes one file; \u201cb.pdf\u201d was left out.\n");
    EXPECT_EQ(cut.out, (split / "a.pdf.part001").string() + "\n");
    EXPECT_EQ(cut.code, 0);
    Outcome joined =
        runQuorvant({"run", "split.join", a.string(), b.string(), "-o", split.string()});
    EXPECT_EQ(joined.err, "");
    EXPECT_EQ(std::filesystem::file_size(split / "a.pdf"), 2 * pdf.size());
}

TEST(CliTest, NamesFilesBringAlongArePrintedOnOneLineEach) {
    ScratchDir dir;
    // A decrypted file takes the name stored inside it, which may hold a line feed and a
    // terminal's escape sequence: its path is printed escaped, as archive.list shows names.
    const std::string odd = "a\nb\x1b[31m.txt";
    const auto plain = dir.write(odd, "words");
    std::filesystem::create_directory(dir / "sealed");
    std::filesystem::create_directory(dir / "opened");
    Outcome sealed = runQuorvant({"run", "fileencrypt.encrypt", "-p", "password=long enough",
                                  plain.string(), "-o", (dir / "sealed").string()});
    ASSERT_EQ(sealed.code, 0) << sealed.err;
    EXPECT_EQ(sealed.out, (dir / "sealed" / "a\\nb\\x1B[31m.txt.qvnt").string() + "\n");
    Outcome opened =
        runQuorvant({"run", "fileencrypt.decrypt", "-p", "password=long enough",
                     (dir / "sealed" / (odd + ".qvnt")).string(), "-o", (dir / "opened").string()});
    ASSERT_EQ(opened.code, 0) << opened.err;
    EXPECT_EQ(opened.out, (dir / "opened" / "a\\nb\\x1B[31m.txt").string() + "\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "opened" / odd));
}

TEST(CliTest, FileMessagesAreSentencesThatNameTheirFiles) {
    ScratchDir dir;
    // A folder given to a tool that takes no folders.
    std::filesystem::create_directory(dir / "dir.png");
    Outcome folder = runQuorvant({"run", "imgconvert", (dir / "dir.png").string()});
    EXPECT_EQ(folder.err, "Convert images can\u2019t open \u201cdir.png\u201d.\n");
    EXPECT_EQ(folder.code, 1);

    // A name holding a line feed stays on its line of the preview.
    const auto odd = dir.write("two\nlines.txt");
    Outcome preview =
        runQuorvant({"run", "rename.preview", "-p", "find=two", "-p", "replace=one", odd.string()});
    EXPECT_EQ(preview.out, "two\\nlines.txt  \u2192  one\\nlines.txt\n");
    EXPECT_EQ(preview.code, 0) << preview.err;

    // Pages written where the output folder is a plain file.
    quorvant::testing::ProgramOptions quiet;
    ProgramRun pdf = quorvant::testing::runProgram(
        "/bin/sh",
        {"-c", "cd \"$1\" && vips black page.png 40 40 && \"$0\" run img2pdf.paper page.png",
         QUORVANT_BIN, dir.path().string()},
        quiet);
    ASSERT_EQ(pdf.code, 0) << pdf.err;
    const auto plain = dir.write("plain.txt", "not a folder");
    Outcome pages = runQuorvant(
        {"run", "pdf2img.png", (dir / "page-images.pdf").string(), "-o", plain.string()});
    EXPECT_EQ(pages.code, 1);
    ASSERT_GE(pages.err.size(), 2u);
    EXPECT_EQ(pages.err.substr(pages.err.size() - 2), ".\n") << pages.err;
    EXPECT_NE(pages.err.find("plain.txt\u201d"), std::string::npos) << pages.err;

    // Encrypting into a folder that fills up names the file and the folder, and leaves nothing.
    const auto full = dir / "full";
    std::filesystem::create_directory(full);
    if (::mount("quorvant-test", full.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    }
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{full};
    const auto secret = dir.write("secret.bin", std::string(1 << 20, 's'));
    Outcome sealed = runQuorvant(
        {"run", "fileencrypt", "-p", "password=long enough", secret.string(), "-o", full.string()});
    EXPECT_EQ(
        sealed.err,
        "Couldn\u2019t write \u201csecret.bin.qvnt\u201d into \u201cfull\u201d: No space left "
        "on device.\n");
    EXPECT_EQ(sealed.code, 1);
    EXPECT_TRUE(std::filesystem::is_empty(full));
}

TEST(CliTest, ClipboardNoticeGoesToStandardError) {
    ScratchDir dir;
    // No session bus: no keyring, so the history stays in memory.
    Outcome o =
        runQuorvant({"run", "clipboard"}, std::nullopt,
                    {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "none").string(),
                     "HOME=" + dir.path().string(), "XDG_DATA_HOME=" + (dir / "data").string()});
    EXPECT_EQ(o.out, "Nothing yet. Copy something.\n");
    EXPECT_EQ(o.err, "History is kept in memory only: no keyring is available.\n");
    EXPECT_EQ(o.code, 0);
}

}  // namespace

namespace {

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(CliTest, AMissingOutputFolderIsMadeForEveryTool) {
    ScratchDir dir;
    // A picture written by the command line itself.
    const auto qrFolder = dir / "missing/a/b";
    Outcome qr = runQuorvant({"run", "qr", "-t", "x", "-p", "size=64", "-o", qrFolder.string()});
    EXPECT_EQ(qr.code, 0) << qr.err;
    EXPECT_EQ(qr.out, (qrFolder / "qr-quorvant.png").string() + "\n");
    EXPECT_EQ(quorvant::testing::runProgram(
                  "/usr/bin/identify", {"-format", "%m", (qrFolder / "qr-quorvant.png").string()})
                  .out,
              "PNG");

    // Files written by a tool's module.
    const auto zip = dir / "box.zip";
    ASSERT_EQ(quorvant::testing::runProgram(
                  "/usr/bin/python3",
                  {"-c",
                   "import sys, zipfile\n"
                   "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('inner/hello.txt', "
                   "'hello')",
                   zip.string()})
                  .code,
              0);
    const auto unzipFolder = dir / "x/y";
    Outcome unzip = runQuorvant({"run", "archive.unzip", zip.string(), "-o", unzipFolder.string()});
    EXPECT_EQ(unzip.code, 0) << unzip.err;
    ASSERT_EQ(unzip.out.rfind(unzipFolder.string() + "/", 0), 0u) << unzip.out;
    const std::filesystem::path extracted = unzip.out.substr(0, unzip.out.size() - 1);
    EXPECT_EQ(fileText(extracted / "inner/hello.txt"), "hello");

    // A run that writes no file, or fails, leaves no folder behind.
    Outcome text = runQuorvant({"run", "case.upper", "-t", "a", "-o", (dir / "t/u").string()});
    EXPECT_EQ(text.out, "A\n");
    const auto notZip = dir.write("broken.zip", "not a zip");
    Outcome broken =
        runQuorvant({"run", "archive.unzip", notZip.string(), "-o", (dir / "f/g").string()});
    EXPECT_EQ(broken.code, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "t"));
    EXPECT_FALSE(std::filesystem::exists(dir / "f"));
}

TEST(CliTest, AnOutputFolderThatCannotBeOneFailsInOneLine) {
    ScratchDir dir;
    const auto plain = dir.write("plain", "x");
    struct Case {
        std::filesystem::path folder;
        std::string err;
    } cases[] = {
        {plain, "\u201c" + plain.string() + "\u201d isn\u2019t a folder.\n"},
        {plain / "sub", "Couldn\u2019t create the folder \u201c" + (plain / "sub").string() +
                            "\u201d: Not a directory.\n"},
    };
    for (const auto& c : cases) {
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"run", "qr", "-t", "x", "-o", c.folder.string()},
              std::vector<std::string>{"run", "archive.unzip", plain.string(), "-o",
                                       c.folder.string()}}) {
            Outcome o = runQuorvant(args);
            EXPECT_EQ(o.code, 1) << args[1];
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(o.err, c.err) << args[1];
        }
    }
    EXPECT_EQ(fileText(plain), "x");
}
