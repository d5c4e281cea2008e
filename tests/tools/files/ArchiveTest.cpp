#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <clocale>
#include <map>

#include "FilesTestSupport.hpp"
#include "tools/files/ArchiveLimits.hpp"
#include "tools/files/ArchiveTool.hpp"

using namespace quorvant;
using namespace quorvant::testing;

namespace {

struct Member {
    std::string name;
    std::string data;
    mode_t type = AE_IFREG;
    std::string link;      // symlink target
    std::string hardlink;  // hard link target
};

// An archive written with libarchive itself, in any format it writes.
void makeArchive(const Path& path, const std::vector<Member>& members, bool zip = false) {
    archive* a = archive_write_new();
    if (zip) {
        archive_write_set_format_zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
    }
    ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
    for (const auto& m : members) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.c_str());
        archive_entry_set_filetype(e, m.type);
        archive_entry_set_perm(e, m.type == AE_IFDIR ? 0755 : 04755);
        if (!m.link.empty()) archive_entry_set_symlink(e, m.link.c_str());
        if (!m.hardlink.empty()) archive_entry_set_hardlink(e, m.hardlink.c_str());
        archive_entry_set_size(e, m.type == AE_IFREG && m.hardlink.empty()
                                      ? static_cast<std::int64_t>(m.data.size())
                                      : 0);
        archive_write_header(a, e);
        if (!m.data.empty()) archive_write_data(a, m.data.data(), m.data.size());
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// A tar whose one entry announces 2^60 bytes and brings none: written by hand, since a writer
// would pad the entry with that many zeros.
std::string tarAnnouncing(const std::string& name) {
    std::string header(512, '\0');
    header.replace(0, name.size(), name);
    header.replace(100, 8, std::string("0000644\0", 8));
    header.replace(108, 8, std::string("0000000\0", 8));
    header.replace(116, 8, std::string("0000000\0", 8));
    header[124] = static_cast<char>(0x80);  // base-256 size
    const std::uint64_t size = std::uint64_t{1} << 60;
    for (int i = 0; i < 8; ++i) header[135 - i] = static_cast<char>((size >> (8 * i)) & 0xff);
    header.replace(136, 12, std::string("00000000000\0", 12));
    header[156] = '0';
    header.replace(257, 8,
                   std::string("ustar\0"
                               "00",
                               8));
    header.replace(148, 8, std::string(8, ' '));
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    char field[8];
    std::snprintf(field, sizeof field, "%06o", sum);
    header.replace(148, 7, std::string(field, 6) + '\0');
    return header + std::string(1024, '\0');
}

std::set<std::string> tree(const Path& root) {
    std::set<std::string> out;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        out.insert(it->path().lexically_relative(root).string());
    return out;
}

}  // namespace

TEST(Archive, ZipsOneFolderWithItsNameAndSeveralItemsAtTheTop) {
    ScratchDir dir;
    dir.write("Photos/a.jpg", "A");
    dir.write("Photos/sub/b.jpg", "B");
    ArchiveTool tool;
    const auto zipped = runTool(tool, {dir / "Photos"}, "zip").files();
    EXPECT_EQ(zipped, (std::vector<Path>{dir / "Photos-archive.zip"}));
    EXPECT_EQ(runTool(tool, zipped, "list").text(),
              "Photos-archive.zip\nPhotos/\nPhotos/a.jpg\nPhotos/sub/\nPhotos/sub/b.jpg\n");
    EXPECT_EQ(runTool(tool, {dir / "Photos"}, "zip").files().front().filename(),
              "Photos-archive 2.zip");

    const Path a = dir.write("x/a.txt", "a"), b = dir.write("y/b.txt", "b");
    const auto both = runTool(tool, {a, b}, "zip").files();
    EXPECT_EQ(both, (std::vector<Path>{dir / "x/Archive-quorvant.zip"}));
    const auto extracted = runTool(tool, both, "unzip").files();
    EXPECT_EQ(extracted, (std::vector<Path>{dir / "x/Archive-quorvant-extracted"}));
    EXPECT_EQ(tree(extracted.front()), (std::set<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(readAll(extracted.front() / "b.txt"), "b");

    // Two items of one name: refused, and nothing is left behind.
    const Path other = dir.write("z/a.txt", "other");
    EXPECT_EQ(errorMessage([&] {
                  runTool(tool, {a, other}, "zip");
              }),
              "Two items are named \u201ca.txt\u201d. Rename one to zip them together.");
    EXPECT_EQ(namesIn(dir / "x"), (std::set<std::string>{"a.txt", "Archive-quorvant.zip",
                                                         "Archive-quorvant-extracted"}));
    EXPECT_EQ(errorMessage([&] { runTool(tool, {}, "list"); }), "Add files.");
}

TEST(Archive, ExtractsAnyFormatSkippingMetadataDevicesAndSetIdBits) {
    ScratchDir dir;
    const Path tgz = dir / "backup.tar.gz";
    makeArchive(dir / "backup.tar", {{"docs/", "", AE_IFDIR},
                                     {"docs/readme.txt", "hello"},
                                     {"__MACOSX/._readme.txt", "junk"},
                                     {"docs/fifo", "", AE_IFIFO},
                                     {"docs/null", "", AE_IFCHR},
                                     {"docs/again.txt", "", AE_IFREG, "", "docs/readme.txt"},
                                     {"docs/rel", "", AE_IFLNK, "readme.txt"}});
    std::filesystem::rename(dir / "backup.tar", tgz);
    const auto out = runTool(ArchiveTool(), {tgz}, "unzip").files();
    EXPECT_EQ(out, (std::vector<Path>{dir / "backup.tar-extracted"}));
    EXPECT_EQ(tree(out.front()),
              (std::set<std::string>{"docs", "docs/readme.txt", "docs/again.txt", "docs/rel"}));
    struct stat st {};
    ASSERT_EQ(::stat((out.front() / "docs/readme.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07000, 0u);
    EXPECT_EQ(st.st_nlink, 2u);
}

TEST(Archive, HostileArchivesWriteNothingAnywhere) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "in/out");
    const Path in = dir / "in";
    struct Case {
        std::string name;
        std::vector<Member> members;
        std::string message;
    };
    const std::string outside = "it holds an entry outside its folder";
    const std::vector<Case> cases = {
        {"dotdot.zip", {{"ok.txt", "fine"}, {"../../escaped.txt", "bad"}}, outside},
        {"absolute.tar", {{"ok.txt", "fine"}, {(dir / "escaped.txt").string(), "bad"}}, outside},
        {"hardlink.tar",
         {{"ok.txt", "fine"}, {"h", "", AE_IFREG, "", "/etc/passwd"}},
         "it holds a link outside its folder"},
        {"through-link.tar",
         {{"l", "", AE_IFLNK, dir.path().string()}, {"l/escaped.txt", "bad"}},
         "escaped.txt"},
    };
    for (const auto& c : cases) {
        makeArchive(in / c.name, c.members, c.name.ends_with(".zip"));
        const std::string message =
            errorMessage([&] { runTool(ArchiveTool(), {in / c.name}, "unzip", {}, in / "out"); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
        EXPECT_TRUE(namesIn(in / "out").empty()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir / "escaped.txt")) << c.name;
        EXPECT_FALSE(std::filesystem::exists(in / "escaped.txt")) << c.name;
    }
    // An entry larger than the free space is refused before any of it is written.
    const Path huge = dir.write("in/huge.tar", tarAnnouncing("huge.bin"));
    EXPECT_EQ(errorMessage([&] { runTool(ArchiveTool(), {huge}, "unzip", {}, in / "out"); }),
              "The archive needs more space than the destination has free.");
    EXPECT_TRUE(namesIn(in / "out").empty());
    // Not an archive at all: text of any shape (a word on its own line reads as a listing to
    // libarchive's mtree reader) and a file of no bytes are refused, by unzip and list alike.
    for (const auto& [name, bytes] :
         std::vector<std::pair<std::string, std::string>>{{"junk.zip", "not an archive"},
                                                          {"word.txt", "Hello\n"},
                                                          {"lines.txt", "one\ntwo\n"},
                                                          {"empty.zip", ""}}) {
        const Path junk = dir.write("in/" + name, bytes);
        for (const char* mode : {"unzip", "list"}) {
            EXPECT_NE(errorMessage([&] { runTool(ArchiveTool(), {junk}, mode, {}, in / "out"); }),
                      "(no error)")
                << name << " " << mode;
        }
        EXPECT_TRUE(namesIn(in / "out").empty()) << name;
    }
}

TEST(Archive, LimitsOfOneExtraction) {
    constexpr std::int64_t GiB = std::int64_t{1} << 30;
    // A 2 MiB archive may expand to 1 GiB and more, but not past 1,000 times its size.
    ArchiveLimits fine(2 << 20, -1);
    fine.startEntry(-1);
    fine.countBytes(GiB, "a");
    fine.countBytes(GiB / 2, "a");
    ArchiveLimits bomb(1 << 20, -1);
    bomb.startEntry(-1);
    bomb.countBytes(GiB - 1, "a");
    EXPECT_EQ(errorMessage([&] { bomb.countBytes(2, "a"); }),
              "The archive expands to more than 1,000 times its size; it may be a "
              "decompression bomb.");
    // 5 % of the free space stays free, at most 256 MiB; what entries state and what they write
    // are each held to the rest.
    const std::string space = "The archive needs more space than the destination has free.";
    EXPECT_EQ(ArchiveLimits::margin(1000), 50);
    EXPECT_EQ(ArchiveLimits::margin(100 * GiB), 256 << 20);
    ArchiveLimits declared(10, 1000);
    declared.declare(900);
    declared.declare(50);
    EXPECT_EQ(errorMessage([&] { declared.declare(1); }), space);
    ArchiveLimits written(10, 1000);
    written.startEntry(-1);
    written.countBytes(950, "a");
    EXPECT_EQ(errorMessage([&] { written.countBytes(1, "a"); }), space);
    // An entry stops at the first byte past the size it states.
    ArchiveLimits lying(10, -1);
    lying.startEntry(100);
    lying.countBytes(100, "a.bin");
    EXPECT_EQ(errorMessage([&] { lying.countBytes(1, "a.bin"); }),
              "The archive\u2019s entry \u201ca.bin\u201d holds more than the size it states; it "
              "may be a decompression bomb.");
    ArchiveLimits overflow(10, -1);
    overflow.declare(std::numeric_limits<std::int64_t>::max());
    overflow.declare(std::numeric_limits<std::int64_t>::max());
    ArchiveLimits entries(0, -1);
    for (int i = 0; i < 1'000'000; ++i) entries.countEntry();
    EXPECT_EQ(errorMessage([&] { entries.countEntry(); }),
              "The archive holds more than 1,000,000 entries.");
}

// A few kilobytes of zstd that unpack to just over 1 GiB of zeros: the extraction stops once it
// has written 1,000 times the archive's size past 1 GiB, and leaves nothing behind.
TEST(Archive, ADecompressionBombStopsAndLeavesNothing) {
    ScratchDir dir;
    const Path in = dir / "in";
    std::filesystem::create_directories(in / "out");
    const Path bomb = in / "bomb.tar.zst";
    {
        archive* a = archive_write_new();
        archive_write_set_format_pax_restricted(a);
        ASSERT_EQ(archive_write_add_filter_zstd(a), ARCHIVE_OK);
        ASSERT_EQ(archive_write_open_filename(a, bomb.c_str()), ARCHIVE_OK);
        const std::string zeros(1 << 20, '\0');
        const int mebibytes = 1024 + 8;
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, "zeros.bin");
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, std::int64_t{mebibytes} << 20);
        archive_write_header(a, e);
        for (int i = 0; i < mebibytes; ++i) archive_write_data(a, zeros.data(), zeros.size());
        archive_entry_free(e);
        archive_write_close(a);
        archive_write_free(a);
    }
    ASSERT_LT(std::filesystem::file_size(bomb), std::uintmax_t{1} << 20);
    EXPECT_EQ(errorMessage([&] { runTool(ArchiveTool(), {bomb}, "unzip", {}, in / "out"); }),
              "The archive expands to more than 1,000 times its size; it may be a "
              "decompression bomb.");
    EXPECT_TRUE(namesIn(in / "out").empty());
    EXPECT_EQ(namesIn(in), (std::set<std::string>{"bomb.tar.zst", "out"}));
}

// The compression method and the general purpose flags of each member, from the local headers of
// a zip file.
struct ZipMember {
    int method = -1;
    int flags = 0;
};
static std::map<std::string, ZipMember> zipMembers(const Path& zip) {
    const std::string z = readAll(zip);
    auto u16 = [&](std::size_t at) {
        return static_cast<int>(static_cast<unsigned char>(z[at]) |
                                (static_cast<unsigned char>(z[at + 1]) << 8));
    };
    std::map<std::string, ZipMember> out;
    for (std::size_t at = 0; at + 30 <= z.size() && z.compare(at, 4, "PK\x03\x04") == 0;) {
        const std::size_t nameLength = static_cast<std::size_t>(u16(at + 26));
        const std::size_t extra = static_cast<std::size_t>(u16(at + 28));
        out[z.substr(at + 30, nameLength)] = {u16(at + 8), u16(at + 6)};
        // Members are written with a data descriptor: find the next header past this one.
        const std::size_t next = z.find("PK\x03\x04", at + 30 + nameLength + extra);
        if (next == std::string::npos) break;
        at = next;
    }
    return out;
}

// What deflate shrinks is deflated; what it cannot (random bytes, as in photos and videos) is
// stored; both come back as they were.
TEST(Archive, StoresWhatDeflateCannotShrink) {
    ScratchDir dir;
    std::string text;
    for (int i = 0; i < 4000; ++i) text += "line " + std::to_string(i % 17) + " of the report\n";
    std::string noise(100000, '\0');
    std::uint32_t x = 2026;
    for (char& c : noise) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    dir.write("F/report.txt", text);
    dir.write("F/noise.bin", noise);
    dir.write("F/empty", "");
    ArchiveTool tool;
    const auto zipped = runTool(tool, {dir / "F"}, "zip").files();
    ASSERT_EQ(zipped.size(), 1u);
    const auto members = zipMembers(zipped.front());
    EXPECT_EQ(members.at("F/report.txt").method, 8);  // deflated
    EXPECT_EQ(members.at("F/noise.bin").method, 0);   // stored
    EXPECT_LT(readAll(zipped.front()).size(), noise.size() + text.size() / 10);
    const auto out = runTool(tool, zipped, "unzip").files();
    EXPECT_EQ(readAll(out.front() / "F/report.txt"), text);
    EXPECT_EQ(readAll(out.front() / "F/noise.bin"), noise);
    EXPECT_EQ(readAll(out.front() / "F/empty"), "");
}

TEST(Archive, NeverZipsItsOwnOutput) {
    ScratchDir dir;
    dir.write("F/a.txt", "a");
    ArchiveTool tool;
    // The output folder is the zipped folder: the archive being written is not read into itself.
    const auto zipped = runTool(tool, {dir / "F"}, "zip", {}, dir / "F").files();
    EXPECT_EQ(zipped, (std::vector<Path>{dir / "F/F-archive.zip"}));
    EXPECT_EQ(runTool(tool, zipped, "list").text(), "F-archive.zip\nF/\nF/a.txt\n");
}

TEST(Archive, EntriesInAnyOrderAndRepeatedNamesExtractLikeTar) {
    ScratchDir dir;
    // A file before its folder's own entry, and a name that comes twice: the later one wins.
    makeArchive(dir / "order.tar",
                {{"d/f", "first"}, {"d/", "", AE_IFDIR}, {"d/f", "second"}, {"d/g", "g"}});
    const auto out = runTool(ArchiveTool(), {dir / "order.tar"}, "unzip").files();
    EXPECT_EQ(tree(out.front()), (std::set<std::string>{"d", "d/f", "d/g"}));
    EXPECT_EQ(readAll(out.front() / "d/f"), "second");
}

// Names in many scripts, a name of 255 bytes and a folder with a space survive zip and unzip
// whatever the process locale: the archive marks them as UTF-8 (bit 11 of the member's flags).
TEST(Archive, NamesInAnyScriptSurviveZipAndUnzipUnderAnyLocale) {
    const std::string longName = [] {
        std::string n;
        while (n.size() < 250) n += "\u00e9";
        return n + "a.txt";  // 255 bytes
    }();
    ASSERT_EQ(longName.size(), 255u);
    const std::vector<std::string> files = {"caf\u00e9 d\u00e9j\u00e0 vu.txt",
                                            "\u65e5\u672c\u8a9e\u306e\u30d5\u30a1\u30a4\u30eb.txt",
                                            "\U0001F600 emoji.txt",
                                            "\u0645\u0631\u062d\u0628\u0627.txt",
                                            "folder with space/\u00fcn\u00ef.txt",
                                            longName,
                                            "plain.txt"};
    const std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "POSIX", "C.UTF-8"}) {
        ScratchDir dir;
        std::set<std::string> expected{"Tree"};
        for (const auto& f : files) {
            dir.write("Tree/" + f, f);
            expected.insert("Tree/" + f);
        }
        expected.insert("Tree/folder with space");
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        ArchiveTool tool;
        std::string error;
        std::vector<Path> zipped, out;
        std::string listed;
        error = errorMessage([&] {
            zipped = runTool(tool, {dir / "Tree"}, "zip").files();
            listed = runTool(tool, zipped, "list").text();
            out = runTool(tool, zipped, "unzip").files();
        });
        std::setlocale(LC_ALL, before.c_str());
        ASSERT_EQ(error, "(no error)") << locale;
        for (const auto& f : files)
            EXPECT_NE(listed.find("\nTree/" + f + "\n"), std::string::npos) << locale << " " << f;
        for (const auto& [name, member] : zipMembers(zipped.front())) {
            const bool ascii = std::all_of(name.begin(), name.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
            });
            EXPECT_EQ((member.flags & 0x800) != 0, !ascii) << locale << " " << name;
        }
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(tree(out.front()), expected) << locale;
        EXPECT_EQ(readAll(out.front() / "Tree" / longName), longName) << locale;
    }
}

// Zips written by other programs: Python's zipfile flags UTF-8 names; an old zip stores CP437
// without the flag (0x82 is é, 0x81 ü); Info-ZIP on Linux stores UTF-8 without the flag.
TEST(Archive, ZipsFromOtherProgramsKeepTheirNames) {
    ScratchDir dir;
    const std::string script = R"(
import sys, zipfile
out = sys.argv[1]
with zipfile.ZipFile(out + '/utf8.zip', 'w') as z:
    for n in ['a.txt', 'caf\u00e9.txt', '\u65e5\u672c\u8a9e.txt', 'dossier/caf\u00e9 \u00fcn\u00ef.txt', 'z.txt']:
        z.writestr(n, n)
with zipfile.ZipFile(out + '/old.zip', 'w') as z:
    z.writestr('cafX.txt', 'cp437')
    z.writestr('dossier/Y.txt', 'cp437 folder')
    z.writestr('naiveZ.txt', 'utf-8 without the flag')
data = open(out + '/old.zip', 'rb').read()
data = data.replace(b'cafX', b'caf\x82').replace(b'dossier/Y', b'dossier/\x81')
data = data.replace(b'naiveZ', 'na\u00efve'.encode())
open(out + '/old.zip', 'wb').write(data)
)";
    const ProgramRun made = runProgram("/usr/bin/python3", {"-c", script, dir.path()});
    ASSERT_EQ(made.code, 0) << made.err;
    ArchiveTool tool;
    const auto utf8 = runTool(tool, {dir / "utf8.zip"}, "unzip").files();
    EXPECT_EQ(tree(utf8.front()),
              (std::set<std::string>{"a.txt", "caf\u00e9.txt", "\u65e5\u672c\u8a9e.txt", "dossier",
                                     "dossier/caf\u00e9 \u00fcn\u00ef.txt", "z.txt"}));
    EXPECT_EQ(readAll(utf8.front() / "dossier/caf\u00e9 \u00fcn\u00ef.txt"),
              "dossier/caf\u00e9 \u00fcn\u00ef.txt");
    EXPECT_EQ(runTool(tool, {dir / "utf8.zip"}, "list").text(),
              "utf8.zip\na.txt\ncaf\u00e9.txt\n\u65e5\u672c\u8a9e.txt\ndossier/caf\u00e9 "
              "\u00fcn\u00ef.txt\nz.txt\n");
    const auto old = runTool(tool, {dir / "old.zip"}, "unzip").files();
    EXPECT_EQ(tree(old.front()), (std::set<std::string>{"caf\u00e9.txt", "dossier",
                                                        "dossier/\u00fc.txt", "na\u00efve.txt"}));
    EXPECT_EQ(readAll(old.front() / "caf\u00e9.txt"), "cp437");
    EXPECT_EQ(runTool(tool, {dir / "old.zip"}, "list").text(),
              "old.zip\ncaf\u00e9.txt\ndossier/\u00fc.txt\nna\u00efve.txt\n");
}

// An entry that can't be written fails the whole run with its name, and nothing of the archive
// stays behind; a name that isn't UTF-8 can't go into a zip.
TEST(Archive, AnEntryThatCannotBeWrittenFailsTheRun) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "out");
    ArchiveTool tool;
    // A name longer than any folder takes.
    const std::string tooLong(300, 'n');
    makeArchive(dir / "long.tar", {{"fine.txt", "fine"}, {"d/" + tooLong, "long"}});
    EXPECT_EQ(errorMessage([&] { runTool(tool, {dir / "long.tar"}, "unzip", {}, dir / "out"); }),
              "Couldn\u2019t extract \u201cd/" + tooLong +
                  "\u201d from \u201clong.tar\u201d: File name too long. Nothing was extracted.");
    EXPECT_TRUE(namesIn(dir / "out").empty());

    dir.write("in/bad\xff.txt", "x");
    EXPECT_EQ(errorMessage([&] { runTool(tool, {dir / "in"}, "zip", {}, dir / "out"); }),
              "Couldn\u2019t zip \u201cin/bad\ufffd.txt\u201d: its name isn\u2019t UTF-8 text.");
    EXPECT_TRUE(namesIn(dir / "out").empty());
}

// The command line makes a missing output folder; called without one, the tools fail naming the
// file they would have made there.
TEST(Archive, AMissingOutputFolderIsNamedByTheFileItWouldHold) {
    ScratchDir dir;
    const Path a = dir.write("a.txt", "a");
    ArchiveTool tool;
    EXPECT_EQ(errorMessage([&] { runTool(tool, {a}, "zip", {}, dir / "missing"); }),
              "Couldn\u2019t write \u201ca-archive.zip\u201d: No such file or directory.");
    const auto zipped = runTool(tool, {a}, "zip").files();
    EXPECT_EQ(errorMessage([&] { runTool(tool, zipped, "unzip", {}, dir / "missing"); }),
              "Couldn\u2019t write \u201ca-archive-extracted\u201d: No such file or directory.");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

// Zips put together byte by byte, for what no zip program writes: entries that share their data
// and entries that lie about their size.
const char* const kZipMaker = R"(
import struct, sys, zlib, zipfile
out = sys.argv[1]
def local(name, data, size=None, method=8):
    if method == 8:
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        body = c.compress(data) + c.flush()
    else:
        body = data
    n = name.encode()
    info = (n, method, zlib.crc32(data), len(body), len(data) if size is None else size)
    return struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, method, 0, 0, info[2], info[3],
                       info[4], len(n), 0) + n + body, info
def central(info, offset, name=None):
    n = info[0] if name is None else name.encode()
    return struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, info[1], 0, 0, info[2],
                       info[3], info[4], len(n), 0, 0, 0, 0, 0, offset) + n
def write(path, data, centrals):
    cd = b''.join(centrals)
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(centrals), len(centrals), len(cd),
                      len(data), 0)
    open(out + '/' + path, 'wb').write(data + cd + end)
zeros = bytes(1 << 20)
# Two directory entries, one local entry.
a, info = local('a.bin', zeros)
write('same-data.zip', a, [central(info, 0), central(info, 0, 'b.bin')])
# The second entry lies inside the first one's stored data.
b, binfo = local('b.bin', zeros)
a, ainfo = local('a.bin', b, method=0)
write('nested.zip', a, [central(ainfo, 0), central(binfo, 30 + 5)])
# Says 1,000 bytes, holds 8 MiB.
big, info = local('big.bin', zeros * 8, size=1000)
write('lying.zip', big, [central(info, 0)])
# A self-extracting stub in front of an ordinary zip moves every offset.
with zipfile.ZipFile(out + '/plain.zip', 'w') as z:
    z.writestr('one.txt', 'one')
    z.writestr('two.txt', 'two')
open(out + '/stub.zip', 'wb').write(b'#!/bin/sh\nexit 1\n' * 8 + open(out + '/plain.zip', 'rb').read())
)";

// Entries that share bytes expand to far more than their archive without any one of them
// lying: refused before anything is written. An entry that holds more than it says stops at the
// size it stated.
TEST(Archive, OverlappingAndLyingZipEntriesAreRefused) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "out");
    const ProgramRun made = runProgram("/usr/bin/python3", {"-c", kZipMaker, dir.path()});
    ASSERT_EQ(made.code, 0) << made.err;
    ArchiveTool tool;
    const std::string overlap =
        "The archive\u2019s entries overlap; it may be a decompression bomb.";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"same-data.zip", overlap},
        {"nested.zip", overlap},
        {"lying.zip",
         "The archive\u2019s entry \u201cbig.bin\u201d holds more than the size it "
         "states; it may be a decompression bomb."},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(errorMessage([&] { runTool(tool, {dir / name}, "unzip", {}, dir / "out"); }),
                  expected)
            << name;
        EXPECT_TRUE(namesIn(dir / "out").empty()) << name;
    }
    // Offsets moved by a stub in front are still read right.
    const auto stub = runTool(tool, {dir / "stub.zip"}, "unzip", {}, dir / "out").files();
    EXPECT_EQ(tree(stub.front()), (std::set<std::string>{"one.txt", "two.txt"}));
}

namespace {

// A small file system mounted for the test; the test is skipped where mounting isn't allowed.
class SmallDisk {
  public:
    SmallDisk(const Path& at, const std::string& size) : path_(at) {
        std::filesystem::create_directories(at);
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

  private:
    Path path_;
    bool mounted_ = false;
};

}  // namespace

// Deflate can't pass about 1,032 times, so an ordinary bomb stays under the ratio bound: what
// its entries state they hold, together, is checked against the free space before anything is
// written, and a margin of the free space is always left.
TEST(Archive, AZipLargerThanTheFreeSpaceIsRefusedBeforeWriting) {
    ScratchDir dir;
    SmallDisk small(dir / "small", "64m");
    if (!small.mounted()) GTEST_SKIP() << "no permission to mount a small file system";
    const std::string script = R"(
import sys, zipfile
out = sys.argv[1]
def zeros(name, count, size):
    with zipfile.ZipFile(out + '/' + name, 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for i in range(count):
            z.writestr('part%d.bin' % i, bytes(size))
zeros('many.zip', 8, 16 << 20)        # 128 MiB for 64 MiB
zeros('brim.zip', 8, 8100000)  # 64.8 MB of 67.1: fits only without the margin
zeros('fits.zip', 4, 1 << 20)
)";
    const ProgramRun made = runProgram("/usr/bin/python3", {"-c", script, dir.path()});
    ASSERT_EQ(made.code, 0) << made.err;
    ArchiveTool tool;
    for (const std::string name : {"many.zip", "brim.zip"}) {
        EXPECT_LT(std::filesystem::file_size(dir / name), std::uintmax_t{1} << 20) << name;
        EXPECT_EQ(errorMessage([&] { runTool(tool, {dir / name}, "unzip", {}, dir / "small"); }),
                  "The archive needs more space than the destination has free.")
            << name;
        EXPECT_TRUE(namesIn(dir / "small").empty()) << name;
    }
    const auto fits = runTool(tool, {dir / "fits.zip"}, "unzip", {}, dir / "small").files();
    EXPECT_EQ(std::filesystem::file_size(fits.front() / "part3.bin"), std::uintmax_t{1} << 20);
}
