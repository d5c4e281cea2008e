// The archive tool's work over libarchive: zipping, safe extraction and listing.
#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Strings.hpp"
#include "base/Temporary.hpp"
#include "base/Utf8.hpp"
#include "base/WriteFailure.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/tool/OutputNaming.hpp"
#include "core/util/Quote.hpp"
#include "tools/files/ArchiveLimits.hpp"
#include "tools/files/ArchiveNames.hpp"
#include "tools/files/FileAccess.hpp"
#include "tools/files/ZipDirectory.hpp"

namespace quorvant {

namespace {

namespace fs = std::filesystem;

struct ReadDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using ReadArchive = std::unique_ptr<archive, ReadDeleter>;
using WriteArchive = std::unique_ptr<archive, WriteDeleter>;
using Entry = std::unique_ptr<archive_entry, EntryDeleter>;

std::string message(archive* a) {
    const char* text = archive_error_string(a);
    std::string m = text && *text ? text : "The archive couldn\u2019t be read";
    if (m.back() != '.') m += ".";
    return m;
}

[[noreturn]] void archiveFailed(const std::string& verb, const Path& file, archive* a) {
    // A write the disk refused says the system's reason, not libarchive's "Write error".
    if (verb == "write")
        if (const int err = writeFailure(file, archive_errno(a))) files::fail(verb, file, err);
    throw ToolError::failed("Couldn\u2019t " + verb + " \u201c" + files::displayName(file) +
                            "\u201d: " + message(a));
}

// One entry could not be written: the whole extraction fails with the entry's name, and its
// folder is removed, so a run never succeeds with part of an archive.
[[noreturn]] void entryFailed(const std::string& name, const Path& file, archive* disk) {
    const int err = archive_errno(disk);
    const std::string why = err > 0 ? std::string(std::strerror(err)) + "." : message(disk);
    throw ToolError::failed("Couldn\u2019t extract \u201c" + utf8::repair(name) +
                            "\u201d from \u201c" + files::displayName(file) + "\u201d: " + why +
                            " Nothing was extracted.");
}

Path trimmed(const Path& p) {
    std::string native = p.native();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return Path(native);
}

Path folderOf(const Path& item, const ToolContext& context) {
    if (context.outputDirectory) return *context.outputDirectory;
    Path folder = trimmed(item).parent_path();
    return folder.empty() ? Path(".") : folder;
}

// --- Zipping ---------------------------------------------------------------------------------

class ZipWriter {
  public:
    ZipWriter(int fd, const Path& shownAs, const ToolContext& context)
        : a_(archive_write_new()), shownAs_(shownAs), context_(context) {
        // zlib's state for each entry is a few hundred KiB, freed at the entry's end; without a
        // higher trim threshold the allocator hands it back to the kernel and faults it in again
        // for every file, which costs more than compressing a small file.
        ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
        // Output goes out in large blocks, the last one unpadded.
        if (!a_ || archive_write_set_format_zip(a_.get()) != ARCHIVE_OK ||
            archive_write_zip_set_compression_deflate(a_.get()) != ARCHIVE_OK ||
            archive_write_set_options(a_.get(), "zip:hdrcharset=UTF-8") != ARCHIVE_OK ||
            archive_write_set_bytes_per_block(a_.get(), kBlock) != ARCHIVE_OK ||
            archive_write_set_bytes_in_last_block(a_.get(), 1) != ARCHIVE_OK ||
            archive_write_open_fd(a_.get(), fd) != ARCHIVE_OK) {
            archiveFailed("write", shownAs_, a_.get());
        }
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
        probeOut_.resize(deflateBound(nullptr, kProbe));
        probing_ = deflateInit2(&probe_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        struct stat own {};
        if (::fstat(fd, &own) == 0) own_ = {own.st_dev, own.st_ino};
    }

    // Adds the item under `name`, a folder with everything below it; links are stored as links,
    // never followed; FIFOs, sockets and devices are left out.
    void add(const Path& item, const std::string& name) {
        context_.checkCancelled();
        struct stat st {};
        if (::lstat(item.c_str(), &st) != 0) files::fail("read", item, errno);
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return;
        // The archive being written may lie inside a zipped folder: it never zips itself.
        if (std::pair{st.st_dev, st.st_ino} == own_) return;
        // Zip names are UTF-8 (the archive says so in each entry); a name in another encoding
        // would reach other programs garbled, so it stops the run instead.
        if (!utf8::isValid(name)) {
            throw ToolError::failed("Couldn\u2019t zip \u201c" + utf8::repair(name) +
                                    "\u201d: its name isn\u2019t UTF-8 text.");
        }
        Entry entry(archive_entry_new());
        archive_entry_copy_pathname(entry.get(),
                                    S_ISDIR(st.st_mode) ? (name + "/").c_str() : name.c_str());
        archive_entry_copy_stat(entry.get(), &st);
        archive_entry_set_uid(entry.get(), 0);
        archive_entry_set_gid(entry.get(), 0);
        archive_entry_set_perm(entry.get(), st.st_mode & 0777);
        files::FileDescriptor in;
        std::size_t first = 0;  // bytes of the file already read
        if (S_ISLNK(st.st_mode)) {
            std::string target(4096, '\0');
            ssize_t n = ::readlink(item.c_str(), target.data(), target.size());
            if (n < 0) files::fail("read", item, errno);
            target.resize(static_cast<std::size_t>(n));
            archive_entry_copy_symlink(entry.get(), target.c_str());
            archive_entry_set_size(entry.get(), 0);
        } else if (S_ISREG(st.st_mode)) {
            in = files::openRegularForReading(item);
            first = files::readUpTo(in.get(), buffer_.get(), kPiece, item);
        } else {
            archive_entry_set_size(entry.get(), 0);
        }
        // What deflate cannot shrink (photos, videos, archives, random bytes) is stored as it
        // is: compressing it again takes most of the time and makes it no smaller.
        const bool store = in && !compresses(buffer_.get(), first);
        if ((store ? archive_write_zip_set_compression_store(a_.get())
                   : archive_write_zip_set_compression_deflate(a_.get())) != ARCHIVE_OK ||
            archive_write_header(a_.get(), entry.get()) != ARCHIVE_OK)
            archiveFailed("write", shownAs_, a_.get());
        if (in) {
            for (std::size_t got = first; got > 0;
                 got = files::readUpTo(in.get(), buffer_.get(), kPiece, item)) {
                context_.checkCancelled();
                if (archive_write_data(a_.get(), buffer_.get(), got) < 0)
                    archiveFailed("write", shownAs_, a_.get());
            }
        }
        // The entry is closed before the next one's compression is chosen.
        if (archive_write_finish_entry(a_.get()) != ARCHIVE_OK)
            archiveFailed("write", shownAs_, a_.get());
        if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> names;
            if (DIR* dir = ::opendir(item.c_str())) {
                while (dirent* e = ::readdir(dir)) {
                    std::string n = e->d_name;
                    if (n != "." && n != "..") names.push_back(std::move(n));
                }
                ::closedir(dir);
            } else {
                files::fail("read", item, errno);
            }
            std::sort(names.begin(), names.end());
            for (const auto& n : names) add(item / n, name + "/" + n);
        }
    }

    void finish() {
        if (archive_write_close(a_.get()) != ARCHIVE_OK) archiveFailed("write", shownAs_, a_.get());
    }

    ~ZipWriter() {
        if (probing_) deflateEnd(&probe_);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

  private:
    static constexpr std::size_t kPiece = 1 << 20;
    static constexpr int kBlock = 1 << 18;
    // How much of a file's start the fastest deflate tries before the file is compressed.
    static constexpr std::size_t kProbe = 8 << 10;

    // Whether the fastest deflate makes the start of the data any smaller.
    bool compresses(const std::uint8_t* data, std::size_t size) {
        if (!probing_ || size == 0) return true;
        const std::size_t probe = std::min(size, kProbe);
        if (deflateReset(&probe_) != Z_OK) return true;
        probe_.next_in = const_cast<Bytef*>(data);
        probe_.avail_in = static_cast<uInt>(probe);
        probe_.next_out = probeOut_.data();
        probe_.avail_out = static_cast<uInt>(probeOut_.size());
        if (deflate(&probe_, Z_FINISH) != Z_STREAM_END) return true;
        return probe_.total_out < probe;
    }

    WriteArchive a_;
    Path shownAs_;
    const ToolContext& context_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::pair<dev_t, ino_t> own_{0, 0};
    z_stream probe_{};
    bool probing_ = false;
    std::vector<Bytef> probeOut_;
};

// A hidden file beside the output, removed unless the run keeps it.
struct TempFile {
    Path path;
    files::FileDescriptor fd;
    bool keep = false;
    // `shownAs`: the file it becomes, named when it can't be made.
    TempFile(const Path& folder, const Path& shownAs) : path(files::hiddenTemporary(folder)) {
        fd = files::FileDescriptor(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd) files::fail("write", shownAs, errno);
    }
    ~TempFile() {
        if (!keep) ::unlink(path.c_str());
    }
};

ToolResult zip(const std::vector<Path>& items, const ToolContext& context) {
    Path source;
    std::string suffix;
    std::optional<std::string> extension;
    if (items.size() == 1) {
        source = trimmed(items.front());
        suffix = "archive";
        extension = "zip";
    } else {
        source = trimmed(items.front()).parent_path() / "Archive.zip";
        suffix = "quorvant";
        std::set<std::string> names;
        for (const Path& item : items) {
            const std::string name = files::displayName(item);
            if (!names.insert(name).second) {
                throw ToolError::failed("Two items are named \u201c" + name +
                                        "\u201d. Rename one to zip them together.");
            }
        }
    }
    const Path folder = folderOf(items.front(), context);
    const Path preferredShown = OutputNaming::url(source, suffix, extension, folder);
    TempFile out(folder, preferredShown);
    ZipWriter writer(out.fd.get(), preferredShown, context);
    for (const Path& item : items) {
        const Path p = trimmed(item);
        writer.add(p, files::displayName(p));
    }
    writer.finish();
    if (::close(out.fd.release()) != 0) files::fail("write", preferredShown, errno);
    const Path written = files::publish(out.path, preferredShown, [&](const auto& taken) {
        return OutputNaming::url(source, suffix, extension, folder, taken);
    });
    out.keep = true;
    return ToolResult::makeFiles({written});
}

// --- Reading ---------------------------------------------------------------------------------

// An archive being read and the descriptor it reads through, which libarchive never closes; the
// archive goes first.
struct OpenedArchive {
    files::FileDescriptor fd;
    ReadArchive a;
    archive* get() const { return a.get(); }
};

OpenedArchive openForReading(const Path& item) {
    OpenedArchive opened{files::openRegularForReading(item), ReadArchive(archive_read_new())};
    archive_read_support_filter_all(opened.get());
    // Every archive format libarchive reads but two that take what is no archive for one: an
    // mtree listing, whose reader takes a line of any text for an entry, and the empty format,
    // which takes a file of no bytes for an archive of no entries.
    for (int (*format)(archive*) :
         {archive_read_support_format_7zip, archive_read_support_format_ar,
          archive_read_support_format_cab, archive_read_support_format_cpio,
          archive_read_support_format_iso9660, archive_read_support_format_lha,
          archive_read_support_format_rar, archive_read_support_format_rar5,
          archive_read_support_format_tar, archive_read_support_format_warc,
          archive_read_support_format_xar, archive_read_support_format_zip})
        format(opened.get());
    if (archive_read_open_fd(opened.get(), opened.fd.get(), 1 << 16) != ARCHIVE_OK)
        archiveFailed("read", item, opened.get());
    return opened;
}

// A name inside the archive that stays inside the folder: relative, without "..", not empty.
bool staysInside(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    for (const auto& part : Path(name)) {
        if (part == "..") return false;
    }
    return true;
}

// An entry's name (or link target) as the archive means it: zip names in UTF-8 or CP437 become
// UTF-8; names of other formats arrive as libarchive read them under the thread's UTF-8 locale
// (pax and flagged names converted, plain tar names as their bytes, which a Linux folder takes as
// they are). None when libarchive could not read the name at all.
std::optional<std::string> entryText(archive* a, const char* raw) {
    if (!raw) return std::nullopt;
    if ((archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP)
        return archivenames::fromZip(raw);
    return std::string(raw);
}

[[noreturn]] void unreadableName(const std::string& verb, const Path& item,
                                 const std::string& after) {
    throw ToolError::failed("Couldn\u2019t " + verb + " \u201c" + files::displayName(item) +
                            "\u201d: an entry\u2019s name can\u2019t be read." + after);
}

// A zip's directory is read by us before anything is written: what its entries state they hold
// must fit the free space, and no two of them may share bytes. Other formats are streams whose
// sizes come entry by entry.
void checkZipDirectory(const OpenedArchive& in, const Path& item, ArchiveLimits& limits) {
    const zipdirectory::Summary zip = zipdirectory::read(in.fd.get(), ArchiveLimits::kMaxEntries);
    if (!zip.found) return;
    if (zip.tooMany) ArchiveLimits::tooManyEntries();
    if (zip.damaged) {
        throw ToolError::failed("Couldn\u2019t extract \u201c" + files::displayName(item) +
                                "\u201d: its list of entries is damaged. Nothing was extracted.");
    }
    if (zip.overlaps) {
        throw ToolError::failed(
            "The archive\u2019s entries overlap; it may be a decompression bomb.");
    }
    limits.declare(zip.declaredBytes > std::uint64_t{std::numeric_limits<std::int64_t>::max()}
                       ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(zip.declaredBytes));
}

bool isMacMetadata(const std::string& name) {
    return name == "__MACOSX" || name.rfind("__MACOSX/", 0) == 0;
}

// Removes a folder this run made, whatever it holds; links inside are removed, never followed.
struct TempFolder {
    Path path;
    bool keep = false;
    ~TempFolder() {
        if (keep || path.empty()) return;
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

Path extractOne(const Path& item, const ToolContext& context) {
    const Path folder = folderOf(item, context);
    const Path preferred = OutputNaming::url(trimmed(item), "extracted", std::string(), folder);
    OpenedArchive in = openForReading(item);

    TempFolder temp;
    std::string templ = temporary::pattern(folder);
    if (!::mkdtemp(templ.data())) files::fail("write", preferred, errno);
    temp.path = templ;

    const files::ItemStatus archiveStatus = files::itemStatus(item, true);
    ArchiveLimits limits(archiveStatus.exists ? archiveStatus.size : 0, [&] {
        struct statvfs vfs {};
        if (::statvfs(temp.path.c_str(), &vfs) != 0) return std::int64_t{-1};
        return static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
    }());

    WriteArchive disk(archive_write_disk_new());
    // The entry names are checked here before the private folder's path is put in front of them
    // (libarchive's absolute-path refusal would then refuse every entry); libarchive guards against
    // links followed on the way and ".." in the joined names. A later entry of a name replaces an
    // earlier one, as tar does: nothing else is in the folder to lose.
    archive_write_disk_set_options(disk.get(), ARCHIVE_EXTRACT_TIME |
                                                   ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(1 << 20);
    archive_entry* entry = nullptr;
    // libarchive knows the format only once it has read the first header.
    bool first = true;
    bool zip = false;
    for (;;) {
        context.checkCancelled();
        int r = archive_read_next_header(in.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        if (r < ARCHIVE_WARN) archiveFailed("extract", item, in.get());
        if (first) {
            first = false;
            zip = (archive_format(in.get()) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
            if (zip) checkZipDirectory(in, item, limits);
        }
        limits.countEntry();
        const std::optional<std::string> read = entryText(in.get(), archive_entry_pathname(entry));
        if (!read) unreadableName("extract", item, " Nothing was extracted.");
        std::string name = *read;
        while (name.rfind("./", 0) == 0) name.erase(0, 2);
        while (!name.empty() && name.back() == '/') name.pop_back();
        if (name.empty() || name == ".") continue;
        if (isMacMetadata(name)) continue;
        if (!staysInside(name)) {
            throw ToolError::failed("Couldn\u2019t extract \u201c" + files::displayName(item) +
                                    "\u201d: it holds an entry outside its folder (\u201c" + name +
                                    "\u201d). Nothing was extracted.");
        }
        const mode_t type = archive_entry_filetype(entry);
        const char* hardlink = archive_entry_hardlink(entry);
        if (!hardlink && type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) continue;
        if (!hardlink && type == AE_IFLNK) {
            const auto target = entryText(in.get(), archive_entry_symlink(entry));
            if (!target) unreadableName("extract", item, " Nothing was extracted.");
            archive_entry_copy_symlink(entry, target->c_str());
        }
        archive_entry_set_pathname(entry, (temp.path / name).c_str());
        if (hardlink) {
            const auto read = entryText(in.get(), hardlink);
            if (!read) unreadableName("extract", item, " Nothing was extracted.");
            std::string target = *read;
            while (target.rfind("./", 0) == 0) target.erase(0, 2);
            if (!staysInside(target)) {
                throw ToolError::failed("Couldn\u2019t extract \u201c" + files::displayName(item) +
                                        "\u201d: it holds a link outside its folder (\u201c" +
                                        name + "\u201d). Nothing was extracted.");
            }
            archive_entry_set_hardlink(entry, (temp.path / target).c_str());
        }
        // No owners, no set-id bits: what a user extracts belongs to the user.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        const std::int64_t declared =
            archive_entry_size_is_set(entry) ? archive_entry_size(entry) : std::int64_t{-1};
        if (!zip) limits.declare(declared);
        limits.startEntry(declared);
        r = archive_write_header(disk.get(), entry);
        if (r < ARCHIVE_WARN) entryFailed(name, item, disk.get());
        if (!hardlink && type == AE_IFREG) {
            const std::string shown = utf8::repair(name);
            for (;;) {
                context.checkCancelled();
                la_ssize_t got = archive_read_data(in.get(), buffer.get(), 1 << 20);
                if (got == 0) break;
                if (got < 0) archiveFailed("extract", item, in.get());
                limits.countBytes(got, shown);
                if (archive_write_data(disk.get(), buffer.get(), static_cast<std::size_t>(got)) < 0)
                    entryFailed(name, item, disk.get());
            }
        }
        if (archive_write_finish_entry(disk.get()) < ARCHIVE_WARN)
            entryFailed(name, item, disk.get());
    }
    if (archive_write_close(disk.get()) != ARCHIVE_OK) archiveFailed("extract", item, disk.get());
    ::chmod(temp.path.c_str(), 0755);

    // The finished folder takes its name only now, and never replaces anything.
    const Path destination = files::publish(temp.path, preferred, [&](const auto& taken) {
        return OutputNaming::url(trimmed(item), "extracted", std::string(), folder, taken);
    });
    temp.keep = true;
    return destination;
}

ToolResult extract(const std::vector<Path>& items, const ToolContext& context) {
    std::vector<Path> out;
    for (const Path& item : items) out.push_back(extractOne(item, context));
    return ToolResult::makeFiles(std::move(out));
}

ToolResult list(const std::vector<Path>& items, const ToolContext& context) {
    std::vector<std::string> sections;
    for (const Path& item : items) {
        OpenedArchive in = openForReading(item);
        std::string section = quote::oneLine(files::displayName(item)) + "\n";
        ArchiveLimits limits(0, -1);
        archive_entry* entry = nullptr;
        for (;;) {
            context.checkCancelled();
            int r = archive_read_next_header(in.get(), &entry);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN) archiveFailed("read", item, in.get());
            limits.countEntry();
            const auto name = entryText(in.get(), archive_entry_pathname(entry));
            if (!name) unreadableName("read", item, "");
            // A name may hold line feeds or escape sequences: each shows as one line of plain
            // text, escaped as the rename preview shows names.
            section.append(quote::oneLine(*name)).append("\n");
        }
        sections.push_back(std::move(section));
    }
    return ToolResult::makeText(join(sections, "\n"));
}

ToolResult perform(const ToolInput& input, const std::string& mode, const Params&,
                   const ToolContext& context) {
    const auto& items = input.files();
    if (items.empty()) throw ToolError::invalidInput("Add files.");
    const archivenames::Utf8Thread utf8Names;
    if (mode == "zip") return zip(items, context);
    if (mode == "list") return list(items, context);
    return extract(items, context);
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("archive", {"zip", quorvant::perform}, {"unzip", quorvant::perform},
                     {"list", quorvant::perform});
