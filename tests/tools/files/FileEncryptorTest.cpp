/*
 * Seals files with a password and opens them again, checking the resulting names, contents and
 * error messages. The tool's output is also read by the in-memory envelope functions, and
 * envelopes built by those functions are opened by the tool, so the two must keep one format:
 * stored name, a zero byte, then the contents. Where a failure or a hostile stored name is tested,
 * results go to a second scratch folder, so that anything left behind is easy to see.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "FilesTestSupport.hpp"
#include "tools/files/FileEncryptor.hpp"
#include "tools/security/Crypto.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

// Four characters, the shortest password the tool accepts.
const Params kPassword{{"password", "pass"}};

// Keeps the order of the results, which the tests on numbered names depend on.
std::vector<std::string> names(const std::vector<Path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.filename().string());
    return out;
}

// Opens a sealed file without the tool and returns the whole plaintext, stored name and zero byte
// included.
std::string payload(const Path& qvnt, const std::string& password = "pass") {
    const std::string sealed = readAll(qvnt);
    auto plain = Crypto::decrypt(crypto::bytesOf(sealed), password);
    return std::string(plain.begin(), plain.end());
}

}  // namespace

TEST(FileEncryptor, PasswordOfFourCharactersFirst) {
    FileEncryptor tool;
    const std::string refusal = "Enter a password (4+ characters).";
    // No files are given, so these show that the password is checked before there is anything to
    // work on, in both modes.
    EXPECT_EQ(errorMessage([&] { runTool(tool, {}, "encrypt", {{"password", "abc"}}); }), refusal);
    EXPECT_EQ(errorMessage([&] { runTool(tool, {}, "decrypt", {{"password", ""}}); }), refusal);
    // Four accented letters, eight bytes in UTF-8, are accepted; a run without files then simply
    // returns none.
    EXPECT_TRUE(
        runTool(tool, {}, "encrypt", {{"password", "\u00e9\u00e9\u00e9\u00e9"}}).files().empty());
}

TEST(FileEncryptor, StreamedEnvelopeOpensWithTheSharedEnvelopeAndBack) {
    ScratchDir dir;
    // The 17 odd bytes make the last read a partial one. The contents start with a zero and hold
    // more of them, so only the first zero after the name may be taken as the separator.
    std::string contents(2 * 1048576 + 17, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 31);
    const Path report = dir.write("report.pdf", contents);
    FileEncryptor tool;
    std::vector<Path> sealed;
    for (int i = 0; i < 3; ++i)
        sealed.push_back(runTool(tool, {report}, "encrypt", kPassword).files().front());
    // Sealing the same file again never replaces an earlier result: the second gets a dash, the
    // third a dash and a number.
    EXPECT_EQ(names(sealed), (std::vector<std::string>{"report.pdf.qvnt", "report.pdf-.qvnt",
                                                       "report.pdf- 2.qvnt"}));
    // The same bytes the in-memory envelope reads: the name, a zero byte, the contents.
    EXPECT_EQ(payload(sealed[0]), "report.pdf" + std::string(1, '\0') + contents);
    // Decrypting beside the still-present original, under any name of the sealed file.
    std::filesystem::rename(sealed[1], dir / "renamed.bin");
    const auto opened = runTool(tool, {dir / "renamed.bin"}, "decrypt", kPassword).files();
    // The name comes from inside the envelope, not from renamed.bin, and gives way because
    // report.pdf still exists.
    EXPECT_EQ(names(opened), (std::vector<std::string>{"report-decrypted.pdf"}));
    EXPECT_EQ(readAll(opened.front()), contents);
    struct stat st {};
    ASSERT_EQ(::stat(opened.front().c_str(), &st), 0);
    // Decrypted contents are readable and writable by their owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An empty file survives the round trip.
    ScratchDir out;
    const Path empty = dir.write("empty", "");
    const auto emptySealed = runTool(tool, {empty}, "encrypt", kPassword).files();
    // A mode other than "encrypt" decrypts. In a separate folder the stored name is free, so it is
    // used unchanged.
    const auto emptyOpened = runTool(tool, emptySealed, "x", kPassword, out.path()).files();
    EXPECT_EQ(emptyOpened, (std::vector<Path>{out / "empty"}));
    EXPECT_EQ(readAll(out / "empty"), "");
}

TEST(FileEncryptor, NothingAppearsUnlessTheTagVerifies) {
    ScratchDir dir, out;
    const Path secret = dir.write("secret.txt", std::string(100000, 's'));
    FileEncryptor tool;
    const Path sealed = runTool(tool, {secret}, "encrypt", kPassword).files().front();
    const std::string wrong = "Wrong password or not a Quorvant file: secret.txt.qvnt";
    EXPECT_EQ(errorMessage([&] {
                  runTool(tool, {sealed}, "decrypt", {{"password", "nope"}}, out.path());
              }),
              wrong);
    // One bit changed near the end: everything before it decrypts, yet nothing is shown.
    std::string bytes = readAll(sealed);
    // The message is the same as for a wrong password, so the two cases can't be told apart from
    // outside.
    bytes[bytes.size() - 20] ^= 1;
    const Path altered = dir.write("secret.txt.qvnt", bytes);
    EXPECT_EQ(errorMessage([&] { runTool(tool, {altered}, "decrypt", kPassword, out.path()); }),
              wrong);
    EXPECT_EQ(errorMessage([&] {
                  runTool(tool, {dir.write("plain.txt.qvnt", "hello")}, "decrypt", kPassword,
                          out.path());
              }),
              "Wrong password or not a Quorvant file: plain.txt.qvnt");
    // Checked once after all three failures: neither a result nor a temporary file may remain from
    // any of them.
    EXPECT_TRUE(namesIn(out.path()).empty());
}

TEST(FileEncryptor, StoredNamesStayInsideTheFolder) {
    ScratchDir dir, out;
    // The name written into the envelope, the name of the sealed file on disk, and the name the
    // opened file should get.
    struct Case {
        std::string stored, sealedName, expected;
    };
    // A path is cut to its last part. Where that leaves no usable name, as with an empty one,
    // "..", a trailing slash or 300 characters, the sealed file's name without .qvnt is used;
    // common file systems allow 255 bytes in a name.
    const std::vector<Case> cases = {
        {"../../escape.txt", "a.qvnt", "escape.txt"},
        {"/etc/passwd", "b.qvnt", "passwd"},
        {"", "photo.jpg.qvnt", "photo.jpg"},
        {"..", "c.qvnt", "c"},
        {"dir/", "d.qvnt", "d"},
        {std::string(300, 'n'), "e.qvnt", "e"},
    };
    FileEncryptor tool;
    for (const auto& c : cases) {
        // Built by hand, because sealing a real file could not store names like these.
        const std::string body = c.stored + std::string(1, '\0') + "data";
        const auto env = Crypto::encrypt(crypto::bytesOf(body), "pass");
        const Path sealed = dir.write(c.sealedName, std::string(env.begin(), env.end()));
        const auto opened = runTool(tool, {sealed}, "decrypt", kPassword, out.path()).files();
        EXPECT_EQ(opened, (std::vector<Path>{out / c.expected})) << c.stored;
        EXPECT_EQ(FileEncryptor::restoredName(c.stored, c.sealedName), c.expected);
    }
    // This one decrypts correctly but has no zero byte to end the name, so it gets its own
    // message.
    const auto noZero = Crypto::encrypt(crypto::bytesOf(std::string("no zero")), "pass");
    const Path corrupt = dir.write("z.qvnt", std::string(noZero.begin(), noZero.end()));
    EXPECT_EQ(errorMessage([&] { runTool(tool, {corrupt}, "decrypt", kPassword, out.path()); }),
              "Corrupt file.");
    // One file per case also shows that the corrupt envelope wrote nothing.
    EXPECT_EQ(namesIn(out.path()).size(), cases.size());
}
