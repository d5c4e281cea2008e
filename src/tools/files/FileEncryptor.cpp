/*
 * Turns each given file into a password-protected .qvnt file, or such a file back into its
 * contents under its stored name. FileEncryptor::perform checks the password, then hands the
 * inputs one by one to encryptOne or decryptOne, which share no state beyond the file layout:
 * magic, salt, nonce, ciphertext, GCM tag. The ciphertext covers the original name, a zero byte
 * and then the contents. Both directions stream in fixed-size pieces into a hidden TempFile and
 * publish it under a visible name only after the GCM stream has finished and the file is closed. A
 * throw before that point removes the hidden file.
 */
#include "tools/files/FileEncryptor.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "base/Utf8.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/unicode/Segments.hpp"
#include "tools/files/FileAccess.hpp"
#include "tools/security/Crypto.hpp"
#include "tools/security/SecureRandom.hpp"

namespace quorvant {

namespace {

// Files are processed 1,048,576 bytes at a time, so memory use does not grow with file size.
constexpr std::size_t kPiece = 1 << 20;
// The 5 must equal the length of Crypto::magic(): encryptOne writes the magic whole, while
// decryptOne cuts the salt out at offset 5.
constexpr std::size_t kHeader = 5 + Crypto::kSaltSize + crypto::kGcmNonceSize;
// Longer stored names cannot be file names; only this much is kept while looking for the zero.
constexpr std::size_t kNameBytes = 4096;

// Wipes the key on every way out, exceptions included. It holds a reference, so declare it after
// the key: locals are destroyed in reverse order, and the key must still exist when the guard
// runs.
struct KeyGuard {
    crypto::Bytes& key;
    ~KeyGuard() { crypto::wipe(key); }
};

// "Couldn’t write “name” into “folder”: reason." An output folder may be any folder, so the
// sentence says which; without a name yet (decrypting), only the folder.
[[noreturn]] void cannotWrite(const std::string& name, const Path& folder, int err) {
    std::error_code ec;
    // Made absolute so that a folder given as "." is reported by its real name. If that fails, the
    // folder is named as it was given.
    const Path absolute = std::filesystem::absolute(folder, ec).lexically_normal();
    std::string where = files::displayName(ec ? folder : absolute);
    if (where.empty()) where = "/";
    throw ToolError::failed("Couldn\u2019t write " +
                            (name.empty() ? std::string() : "\u201c" + name + "\u201d ") +
                            "into \u201c" + where + "\u201d: " + std::strerror(err) + ".");
}

// All of `bytes` into `fd`, or the sentence above.
void writeInto(int fd, crypto::ByteView bytes, const std::string& name, const Path& folder) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that accepts nothing would repeat forever, so it is reported as an I/O error.
        if (n <= 0) cannotWrite(name, folder, n < 0 ? errno : EIO);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

// A new hidden file in `folder`, never following a link planted at its name, removed again unless
// the run keeps it.
struct TempFile {
    Path path;
    files::FileDescriptor fd;
    bool keep = false;
    TempFile(const Path& folder, mode_t mode, const std::string& shownAs = {})
        : path(files::hiddenTemporary(folder)) {
        // O_EXCL makes the open fail if the name already exists, so an existing file is never
        // overwritten. The umask may clear bits of the mode given here, which is why fchmod sets
        // it again.
        fd = files::FileDescriptor(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!fd) cannotWrite(shownAs, folder, errno);
        ::fchmod(fd.get(), mode);
    }
    // Runs only if the constructor completed, so a name that could not be opened is not unlinked.
    ~TempFile() {
        if (!keep) ::unlink(path.c_str());
    }
    // Some file systems report a failed write only at close, so this result is checked before the
    // file is published. The descriptor is released first so that its own destructor does not
    // close it a second time.
    void close(const Path& shownAs) {
        if (::close(fd.release()) != 0) files::fail("write", shownAs, errno);
    }
};

Path destinationFolder(const Path& file, const ToolContext& context) {
    if (context.outputDirectory) return *context.outputDirectory;
    // A bare name such as "taxes.pdf" has an empty parent path, which means the current directory.
    Path folder = Path(file).parent_path();
    return folder.empty() ? Path(".") : folder;
}

Path encryptOne(const Path& file, const std::string& password, const ToolContext& context) {
    files::FileDescriptor in = files::openRegularForReading(file);
    const std::string name = files::displayName(file);
    const Path folder = destinationFolder(file, context);
    const Path preferred = folder / (name + ".qvnt");

    // Both are drawn anew for each file. GCM must never see the same nonce twice under one key,
    // and a new salt gives a different key even when the password is the same.
    crypto::Bytes salt = secureRandomBytes(Crypto::kSaltSize);
    crypto::Bytes nonce = secureRandomBytes(crypto::kGcmNonceSize);
    crypto::Bytes key = Crypto::deriveKey(password, salt);
    KeyGuard guard{key};
    crypto::GcmStream gcm(crypto::GcmStream::Direction::seal, key, nonce);
    if (!gcm.ok()) throw ToolError::failed("Encryption failed.");

    TempFile out(folder, 0644, preferred.filename().string());
    crypto::Bytes header(Crypto::magic());
    header.insert(header.end(), salt.begin(), salt.end());
    header.insert(header.end(), nonce.begin(), nonce.end());
    writeInto(out.fd.get(), header, preferred.filename().string(), folder);

    auto plain = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    auto sealed = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    // The payload begins with the name and one zero byte.
    std::string lead = name;
    lead.push_back('\0');
    // GCM ciphertext is as long as its plaintext, so input and output buffers have equal sizes
    // here and in the loop below.
    std::vector<std::uint8_t> leadSealed(lead.size());
    if (!gcm.update(crypto::bytesOf(lead), leadSealed.data()))
        throw ToolError::failed("Encryption failed.");
    writeInto(out.fd.get(), leadSealed, preferred.filename().string(), folder);
    for (;;) {
        context.checkCancelled();
        // readUpTo returns less than a full piece only at the end of the file, so zero means all
        // contents are sealed. An empty file leaves at once and still gets its name and tag.
        std::size_t got = files::readUpTo(in.get(), plain.get(), kPiece, file);
        if (got == 0) break;
        if (!gcm.update(crypto::ByteView(plain.get(), got), sealed.get()))
            throw ToolError::failed("Encryption failed.");
        writeInto(out.fd.get(), {sealed.get(), got}, preferred.filename().string(), folder);
    }
    // The tag depends on every byte sealed before it, so it goes last; decryptOne looks for it at
    // the very end of the file.
    auto tag = gcm.finishSeal();
    if (!tag) throw ToolError::failed("Encryption failed.");
    writeInto(out.fd.get(), *tag, preferred.filename().string(), folder);
    out.close(preferred);

    // With ".qvnt" already appended, the stem of this path is the whole original name: "taxes.pdf"
    // for "taxes.pdf.qvnt".
    const Path source = Path(file.native() + ".qvnt");
    Path written = files::publish(out.path, preferred, [&](const auto& taken) {
        return OutputNaming::url(source, "", std::string("qvnt"), folder, taken);
    });
    // Set only after publishing succeeds, so a failed publish still removes the hidden file.
    out.keep = true;
    return written;
}

Path decryptOne(const Path& file, const std::string& password, const ToolContext& context) {
    const std::string encryptedName = files::displayName(file);
    // One message serves nearly all rejections, because a failed tag check cannot tell a wrong
    // password from altered data.
    const auto wrong = [&] {
        return ToolError::invalidInput("Wrong password or not a Quorvant file: " + encryptedName);
    };
    files::FileDescriptor in = files::openRegularForReading(file);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) files::fail("read", file, errno);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Must precede the subtractions below: the sizes are unsigned, and a shorter file would wrap
    // round to a huge count.
    if (size < Crypto::kOverhead) throw wrong();

    crypto::Bytes header(kHeader);
    if (files::readUpTo(in.get(), header.data(), kHeader, file) != kHeader) throw wrong();
    if (!std::equal(Crypto::magic().begin(), Crypto::magic().end(), header.begin())) throw wrong();
    crypto::Bytes tag(crypto::kGcmTagSize);
    // pread leaves the file position alone, so the loop below continues with the first ciphertext
    // byte after the header.
    if (::pread(in.get(), tag.data(), tag.size(), static_cast<off_t>(size - crypto::kGcmTagSize)) !=
        static_cast<ssize_t>(tag.size())) {
        throw wrong();
    }
    const auto salt = crypto::ByteView(header).subspan(5, Crypto::kSaltSize);
    const auto nonce = crypto::ByteView(header).subspan(5 + Crypto::kSaltSize);
    crypto::Bytes key = Crypto::deriveKey(password, salt);
    KeyGuard guard{key};
    crypto::GcmStream gcm(crypto::GcmStream::Direction::open, key, nonce);
    if (!gcm.ok()) throw wrong();

    // The contents go to a private hidden file and take a visible name only once the tag has
    // verified: nothing of a forged or damaged file is ever shown as plaintext.
    const Path folder = destinationFolder(file, context);
    // Made once the stored name is read, so that a failure names the file it was to become.
    std::optional<TempFile> out;
    std::string storedName;
    bool nameEnded = false;
    std::string shown;
    auto cipher = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    auto plain = std::make_unique_for_overwrite<std::uint8_t[]>(kPiece);
    // Ciphertext bytes still to read. A payload of 2.5 MiB is taken as pieces of 1, 1 and 0.5 MiB,
    // and the tag is never fed to the cipher.
    std::uint64_t left = size - Crypto::kOverhead;
    while (left > 0) {
        context.checkCancelled();
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kPiece));
        if (files::readUpTo(in.get(), cipher.get(), want, file) != want) throw wrong();
        left -= want;
        if (!gcm.update(crypto::ByteView(cipher.get(), want), plain.get())) throw wrong();
        std::size_t from = 0;
        if (!nameEnded) {
            // For a payload of "a.txt", a zero byte and "hi", want is 8, nameBytes is 5 and from
            // becomes 6, so the two bytes "hi" are written. The name may also run across several
            // pieces.
            const auto* zero = std::find(plain.get(), plain.get() + want, 0);
            const std::size_t nameBytes = static_cast<std::size_t>(zero - plain.get());
            if (storedName.size() < kNameBytes)
                storedName.append(reinterpret_cast<const char*>(plain.get()),
                                  std::min(nameBytes, kNameBytes - storedName.size()));
            // No zero yet: the whole piece belongs to the name, so there are no contents to write.
            if (zero == plain.get() + want) continue;
            nameEnded = true;
            from = nameBytes + 1;
            // The tag has not been checked at this point, so the name is untrusted; restoredName
            // reduces it to a single path component before it is joined to the folder.
            shown = FileEncryptor::restoredName(utf8::repair(storedName), encryptedName);
            out.emplace(folder, 0600, shown);
        }
        writeInto(out->fd.get(), {plain.get() + from, want - from}, shown, folder);
    }
    // Checked before nameEnded, so that a wrong password, whose output may hold no zero byte, is
    // reported as such. "Corrupt file" is left for data that verifies but has no name terminator.
    if (!gcm.finishOpen(tag)) throw wrong();
    if (!nameEnded) throw ToolError::failed("Corrupt file.");
    out->close(folder / shown);

    const Path preferred = folder / shown;
    Path written = files::publish(out->path, preferred, [&](const auto& taken) {
        return OutputNaming::url(preferred, "decrypted", std::nullopt, folder, taken);
    });
    out->keep = true;
    return written;
}

std::string fileencryptPreview(std::string_view mode, const Params&) {
    if (mode == "decrypt") return "taxes.pdf.qvnt → taxes-decrypted.pdf";
    return "taxes.pdf → taxes.pdf.qvnt (AES-256, needs your password)";
}

}  // namespace

// The ids here are tied to perform: it compares the mode with "encrypt", treats any other as
// decrypt, and reads the parameter by the key "password".
FileEncryptor::FileEncryptor()
    : Tool({.id = FileEncryptor::kId,
            .title = "Encrypt files",
            .symbol = "lock.doc",
            .category = ToolCategory::security,
            .summary = "AES-256-GCM with a password (PBKDF2). Produces .qvnt files only Quorvant "
                       "and your password can open.",
            .keywords = {"encrypt file", "decrypt file", "password protect", "aes", "lock file",
                         "secure"},
            .modes = {{"encrypt", "Encrypt"}, {"decrypt", "Decrypt"}},
            .parameters = {ToolParameter::secret("password", "Password")},
            .inputKind = InputKind::files({FileType::item()}, true),
            .preview = fileencryptPreview}) {}

// Picks a name that stays inside the output folder. Only the part after the last slash counts, so
// "../../x" gives "x". If that is unusable, as with "dir/" or "..", the encrypted file's own name
// is used without ".qvnt", and failing that "decrypted". The limit of 255 is in bytes, not
// characters.
std::string FileEncryptor::restoredName(const std::string& stored,
                                        const std::string& encryptedName) {
    const auto usable = [](const std::string& n) {
        return !n.empty() && n != "." && n != ".." && n.size() <= 255 &&
               n.find('\0') == std::string::npos && n.find('/') == std::string::npos;
    };
    const std::size_t slash = stored.rfind('/');
    std::string base = slash == std::string::npos ? stored : stored.substr(slash + 1);
    if (usable(base)) return base;
    std::string fallback = encryptedName;
    // A file named just ".qvnt" keeps its name, since stripping it would leave nothing.
    if (fallback.size() > 5 && fallback.compare(fallback.size() - 5, 5, ".qvnt") == 0)
        fallback.resize(fallback.size() - 5);
    return usable(fallback) ? fallback : "decrypted";
}

ToolResult FileEncryptor::perform(const ToolInput& input, const std::string& mode,
                                  const Params& params, const ToolContext& context) const {
    const std::string& password = params["password"];
    // Counted in graphemes, so an accented letter stored as several bytes counts once.
    if (unicode::graphemeCount(password) < 4)
        throw ToolError::invalidInput("Enter a password (4+ characters).");
    const auto& inputs = input.files();
    std::vector<Path> written;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // Folders are skipped without an error and add nothing to the result.
        if (isDirectory(inputs[i])) continue;
        context.checkCancelled();
        // The first failure ends the run; files published before it stay on disk.
        written.push_back(mode == "encrypt" ? encryptOne(inputs[i], password, context)
                                            : decryptOne(inputs[i], password, context));
        context.report(static_cast<double>(i + 1) / static_cast<double>(inputs.size()));
    }
    return ToolResult::makeFiles(std::move(written));
}

}  // namespace quorvant
