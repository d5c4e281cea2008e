/*
 * Moves an item into a trash folder on its own device by a single rename, and empties the home
 * trash. trashItem picks the home trash or the volume's by comparing device numbers, checks the
 * folders, writes the info record and only then renames the item, taking the record back if the
 * rename fails. That order matters: the record reserves the name, and an item never lands in the
 * trash without one. The helpers report failure by their return values, which trashItem turns into
 * a ToolError naming the item.
 */
#include "platform/trash/Trash.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "base/ToolError.hpp"

namespace quorvant::trash {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void cannotTrash(const fs::path& item, const std::string& why) {
    throw ToolError::failed("Couldn\u2019t move \u201c" + item.filename().string() +
                            "\u201d to the Trash: " + why);
}

std::string reason(int err) {
    return std::string(std::strerror(err)) + ".";
}

// A folder of the trash, made private when new; an existing one must be a real folder of ours.
bool ensurePrivateFolder(const fs::path& folder) {
    // Making the folder comes first and looking at it second, so another run creating it in
    // between just leads to the EEXIST path. lstat does not follow links, so a link to a folder
    // fails the S_ISDIR test.
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The trash record's path: every byte but the unreserved ones and "/" percent-encoded.
std::string encodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes are read as unsigned so that the shift gives an index from 0 to 15 for those above
    // 127 too: 0xE9 becomes "%E9", and a space becomes "%20".
    for (unsigned char c : path) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Local time without a zone, as the trash record's format wants it; the 19 characters fit the
// buffer with room to spare.
std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// write may take only part of the text, so the pointer and the rest move on by what it took. An
// interrupted call is repeated; a return of 0 counts as failure, which keeps the loop from
// spinning.
bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The mount point holding `item`'s folder: the highest ancestor on the same device.
fs::path topDirectory(const fs::path& folder, dev_t device) {
    fs::path top = folder;
    // With a volume mounted at /mnt/usb, the folder /mnt/usb/a/b climbs to /mnt/usb and stops
    // there, as /mnt is on another device. The root is its own parent, which ends the climb on the
    // root volume.
    while (top.has_parent_path() && top.parent_path() != top) {
        struct stat st {};
        if (::stat(top.parent_path().c_str(), &st) != 0 || st.st_dev != device) break;
        top = top.parent_path();
    }
    return top;
}

// The volume's trash for this user: $top/.Trash/$uid when the administrator made a sticky,
// real .Trash folder, else $top/.Trash-$uid (made here when missing).
fs::path volumeTrash(const fs::path& top) {
    const std::string uid = std::to_string(::getuid());
    struct stat st {};
    const fs::path shared = top / ".Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const fs::path own = shared / uid;
        if (ensurePrivateFolder(own)) return own;
    }
    const fs::path own = top / (".Trash-" + uid);
    if (ensurePrivateFolder(own)) return own;
    // An empty path tells trashItem that neither folder can be used.
    return {};
}

}  // namespace

fs::path homeTrash() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, since it would make the trash depend on the current
    // folder.
    if (data && *data == '/') return fs::path(data) / "Trash";
    const char* home = std::getenv("HOME");
    fs::path base;
    if (home && *home) {
        base = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        base = pw->pw_dir;
    }
    base = base / ".local" / "share";
    return base / "Trash";
}

fs::path trashItem(const fs::path& given) {
    std::error_code ec;
    // Normalised by its text alone, so a link is not resolved. A path ending in a slash or in ".."
    // has no file name to use and is refused.
    const fs::path item = fs::absolute(given, ec).lexically_normal();
    if (ec || !item.has_filename()) cannotTrash(given, "It isn\u2019t an item that can be moved.");
    struct stat itemStat {};
    if (::lstat(item.c_str(), &itemStat) != 0) cannotTrash(item, reason(errno));

    // The home trash when it lives on the item's device, so the move is a rename; otherwise the
    // volume's own trash. Nothing is ever copied across devices.
    fs::path trash = homeTrash();
    bool home = false;
    {
        struct stat st {};
        fs::path probe = trash;
        // The trash may not exist yet, so the nearest ancestor that does stands in for it: its
        // device is the one the new folders would be made on.
        while (::stat(probe.c_str(), &st) != 0 && probe.has_parent_path() &&
               probe.parent_path() != probe) {
            probe = probe.parent_path();
        }
        home = st.st_dev == itemStat.st_dev;
    }
    fs::path recordedPath = item;
    if (home) {
        // The error is not looked at here, because ensurePrivateFolder tests what is really there
        // afterwards.
        fs::create_directories(trash, ec);
        if (!ensurePrivateFolder(trash)) cannotTrash(item, "The Trash folder can\u2019t be used.");
    } else {
        const fs::path top = topDirectory(item.parent_path(), itemStat.st_dev);
        trash = volumeTrash(top);
        if (trash.empty()) cannotTrash(item, "Its volume has no Trash folder that can be used.");
        // A volume's trash records paths relative to its top, so they hold wherever it is mounted
        // next: /mnt/usb/a/b.txt is recorded as "a/b.txt".
        recordedPath = item.lexically_relative(top);
    }
    const fs::path files = trash / "files";
    const fs::path info = trash / "info";
    if (!ensurePrivateFolder(files) || !ensurePrivateFolder(info))
        cannotTrash(item, "The Trash folder can\u2019t be used.");

    const std::string name = item.filename().string();
    const std::string record = "[Trash Info]\nPath=" + encodePath(recordedPath.string()) +
                               "\nDeletionDate=" + deletionDate() + "\n";
    // The first try uses the plain name, later ones add a number: "a.txt", "a.txt.2", "a.txt.3"
    // and so on up to 99999.
    for (unsigned n = 1; n < 100000; ++n) {
        const std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        // The record claims the name first (O_EXCL), so two runs never pick the same one.
        const fs::path infoFile = info / (candidate + ".trashinfo");
        int fd =
            ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            cannotTrash(item, reason(errno));
        }
        bool written = writeAll(fd, record);
        // close stands first so that it runs even after a failed write; its own failure counts
        // too, as some file systems report a write error only then.
        written = ::close(fd) == 0 && written;
        if (!written) {
            // Kept before unlink can change errno. A write that took nothing may leave errno at 0,
            // and EIO then gives the message a cause.
            int err = errno;
            ::unlink(infoFile.c_str());
            cannotTrash(item, reason(err ? err : EIO));
        }
        const fs::path target = files / candidate;
        // `files` may hold an entry that has no record, so a free record name is not enough.
        // RENAME_NOREPLACE makes the kernel refuse with EEXIST instead of overwriting it, and the
        // loop goes on to the next number.
        if (::renameat2(AT_FDCWD, item.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            return target;
        }
        int err = errno;
        ::unlink(infoFile.c_str());
        if (err == EEXIST) continue;
        cannotTrash(item, reason(err));
    }
    cannotTrash(item, "The Trash holds too many items of that name.");
}

}  // namespace quorvant::trash

namespace quorvant::trash {

void emptyTrash() {
    const fs::path trash = homeTrash();
    struct stat st {};
    if (::lstat(trash.c_str(), &st) != 0) return;  // no trash yet: nothing to empty
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw ToolError::failed("The Trash folder isn\u2019t yours, so it was left alone.");
    bool failed = false;
    for (const char* part : {"files", "info", "expunged"}) {
        const fs::path folder = trash / part;
        // A part that is missing or is a link is skipped, so nothing is deleted through a link.
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        std::error_code ec;
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            // A separate error for each item, so that one that cannot be deleted is noted without
            // ending the walk; `ec` is for the walk itself.
            std::error_code removeError;
            fs::remove_all(it->path(), removeError);
            if (removeError) failed = true;
        }
        if (ec) failed = true;
    }
    std::error_code ignored;
    fs::remove(trash / "directorysizes", ignored);
    if (failed) throw ToolError::failed("Some items in the Trash couldn\u2019t be deleted.");
}

}  // namespace quorvant::trash
