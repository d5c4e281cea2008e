/*
 * Compares the tool's checksums with those of the crypto library, and checks how the report marks
 * an expected value. The static functions are called directly to test reading in chunks and
 * cancelling, while whole runs of the tool cover report layout, folders, progress and errors.
 * Expected digests are computed from the same contents in memory, so no checksum is written out in
 * the tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FilesTestSupport.hpp"
#include "platform/crypto/Crypto.hpp"
#include "tools/files/FileHash.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Writes each byte as two lowercase digits, high half first: the byte 47 becomes 2f. The tool's
// output has to use the same lowercase form.
std::string hexOf(crypto::Hash h, const std::string& data) {
    auto d = crypto::digest(h, crypto::bytesOf(data));
    std::string out;
    for (auto b : *d) {
        static const char* x = "0123456789abcdef";
        out += x[b >> 4];
        out += x[b & 15];
    }
    return out;
}

}  // namespace

TEST(FileHash, DigestsMatchTheLibraryAcrossChunkBoundaries) {
    ScratchDir dir;
    // Exactly one read buffer long, so the cases below can end on a chunk's edge, one byte past it
    // or after several full chunks.
    std::string mib(FileHash::kChunk, '\0');
    for (std::size_t i = 0; i < mib.size(); ++i) mib[i] = static_cast<char>(i * 131 % 251);
    struct Case {
        std::string name, contents;
    };
    // The sizes are those where a read loop tends to fail: nothing to read, less than a chunk, a
    // full chunk followed by an empty read, and a tail of one byte.
    const std::vector<Case> cases = {{"empty", ""},
                                     {"abc", "abc"},
                                     {"exact", mib},
                                     {"oneMore", mib + "z"},
                                     {"three", mib + mib + mib}};
    // An algorithm name that isn't recognised falls back to SHA-256 instead of failing.
    const std::vector<std::pair<std::string, crypto::Hash>> algorithms = {
        {"md5", crypto::Hash::md5},
        {"sha1", crypto::Hash::sha1},
        {"sha256", crypto::Hash::sha256},
        {"sha512", crypto::Hash::sha512},
        {"unknown", crypto::Hash::sha256}};
    for (const auto& c : cases) {
        const Path file = dir.write(c.name, c.contents);
        std::vector<std::string> ids;
        for (const auto& [id, hash] : algorithms) {
            EXPECT_EQ(FileHash::digest(file, id), hexOf(hash, c.contents)) << c.name << " " << id;
            ids.push_back(id);
        }
        // One reading into several digesters gives the same values.
        const auto together = FileHash::digests(file, ids);
        // Results come back in the order of the names asked for, so the index pairs each with its
        // algorithm, even though two of them are both SHA-256.
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(together[i], hexOf(algorithms[i].second, c.contents)) << c.name;
    }
}

TEST(FileHash, AllModeMarksOnlyTheMatchingLine) {
    ScratchDir dir;
    const Path a = dir.write("a.iso", "hello");
    const Path b = dir.write("notes.txt", "x");
    const std::string sha1 = hexOf(crypto::Hash::sha1, "hello");
    FileHash tool;
    // The expected value is wrapped in spaces and line breaks, as pasted text may be, and must
    // still match.
    const std::string text =
        runTool(tool, {a, b}, "all", {{"expect", "  " + std::string("\n") + sha1 + " \n"}}).text();
    // With every algorithm shown, one expected value can't fit all lines, so lines that differ
    // carry no mark rather than a mismatch. Labels are padded to eight columns and a blank line
    // separates the files.
    EXPECT_EQ(text,
              "a.iso\n"
              "MD5     " +
                  hexOf(crypto::Hash::md5, "hello") +
                  "\n"
                  "SHA1    " +
                  sha1 +
                  "  \u2713 match\n"
                  "SHA256  " +
                  hexOf(crypto::Hash::sha256, "hello") +
                  "\n"
                  "SHA512  " +
                  hexOf(crypto::Hash::sha512, "hello") +
                  "\n\n"
                  "notes.txt\n"
                  "MD5     " +
                  hexOf(crypto::Hash::md5, "x") +
                  "\n"
                  "SHA1    " +
                  hexOf(crypto::Hash::sha1, "x") +
                  "\n"
                  "SHA256  " +
                  hexOf(crypto::Hash::sha256, "x") +
                  "\n"
                  "SHA512  " +
                  hexOf(crypto::Hash::sha512, "x"));
}

TEST(FileHash, OneAlgorithmMarksEveryLineAndSkipsFolders) {
    ScratchDir dir;
    const Path a = dir.write("a", "hello");
    const Path folder = dir / "folder";
    std::filesystem::create_directory(folder);
    const Path b = dir.write("b", "other");
    std::string expected = hexOf(crypto::Hash::md5, "hello");
    // Checksums are often published in capitals, so the comparison must ignore case while the
    // report stays lowercase.
    for (char& c : expected) c = static_cast<char>(std::toupper(c));
    std::vector<double> progress;
    FileHash tool;
    const std::string text =
        runTool(tool, {a, folder, b}, "md5", {{"expect", expected}}, {}, &progress).text();
    // With a single algorithm each file is judged, so the second one is marked as a mismatch. The
    // folder between them leaves no line.
    EXPECT_EQ(text, hexOf(crypto::Hash::md5, "hello") + "  a  \u2713 match\n" +
                        hexOf(crypto::Hash::md5, "other") + "  b  \u2717 mismatch");
    // The folder counts towards the total of three but reports no step of its own: the first file
    // ends at 1/3, the last at 3/3.
    EXPECT_EQ(progress, (std::vector<double>{1.0 / 3, 1.0}));
    // A run with nothing but a folder is no error; its report is empty.
    EXPECT_EQ(runTool(tool, {folder}, "sha256").text(), "");
}

TEST(FileHash, OnlyRegularFilesAreReadAndFailuresNameTheFile) {
    ScratchDir dir;
    const Path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FileHash tool;
    // A FIFO without a writer would block a reader forever; it is refused at once.
    EXPECT_EQ(errorMessage([&] { runTool(tool, {fifo}, "sha256"); }),
              "Couldn\u2019t read \u201cpipe\u201d: It isn\u2019t a regular file.");
    // One unreadable file fails the whole run, even after a good one, and the message names the
    // file at fault.
    EXPECT_EQ(errorMessage([&] {
                  runTool(tool, {dir.write("ok"), dir / "missing"}, "all");
              }),
              "Couldn\u2019t read \u201cmissing\u201d: No such file or directory.");
}

TEST(FileHash, StopsWhenCancelled) {
    ScratchDir dir;
    const Path big = dir.write("big", std::string(3 * FileHash::kChunk, 'a'));
    std::stop_source stop;
    // Stopping before the call keeps the test free of timing: the read has to notice the request
    // by itself, and both the single and the combined form must throw.
    stop.request_stop();
    EXPECT_THROW(FileHash::digest(big, "sha256", stop.get_token()), Cancelled);
    EXPECT_THROW(FileHash::digests(big, {"md5", "sha1"}, stop.get_token()), Cancelled);
}
