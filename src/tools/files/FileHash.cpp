/*
 * Computes checksums of files and prints them one line per digest, marking those that equal a
 * pasted hash. `perform` turns the mode into a list of algorithms and passes each file through
 * `digests`, whose raw results `finish` turns into hex text. One algorithm is hashed in a plain
 * read loop on the calling thread. Several get one thread each and share two buffers, with a
 * barrier keeping the reader and the threads in step.
 */
#include "tools/files/FileHash.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <barrier>
#include <memory>
#include <thread>

#include "base/Strings.hpp"
#include "core/tool/OutputNaming.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/files/FileAccess.hpp"

namespace quorvant {

namespace {

// `perform` expands "all" before it gets here; passed on as it stands, it would silently count as
// SHA-256.
crypto::Hash hashFor(const std::string& algorithm) {
    if (algorithm == "md5") return crypto::Hash::md5;
    if (algorithm == "sha1") return crypto::Hash::sha1;
    if (algorithm == "sha512") return crypto::Hash::sha512;
    return crypto::Hash::sha256;
}

// The high four bits come first: 0xAF gives digits[10] and digits[15], "af". The digits must stay
// lower-case, because `perform` lower-cases the expected hash and compares for equality.
std::string hex(const crypto::Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string finish(crypto::Digester& d, const Path& file) {
    auto bytes = d.finish();
    if (!bytes)
        throw ToolError::failed("Couldn\u2019t hash \u201c" + files::displayName(file) + "\u201d.");
    return hex(*bytes);
}

std::string filehashPreview(std::string_view, const Params& p) {
    return std::string("installer.dmg → SHA-256 3a7bd3e2…") +
           (p["expect"].empty() ? "" : " · ✓ matches");
}

}  // namespace

FileHash::FileHash()
    : Tool({.id = FileHash::kId,
            .title = "File checksum",
            .symbol = "number.square",
            .category = ToolCategory::files,
            .summary = "MD5, SHA-1, SHA-256 or SHA-512 of files, streamed. Paste an expected hash "
                       "to verify.",
            .keywords = {"checksum", "sha256sum", "md5sum", "verify download", "integrity",
                         "file hash"},
            .modes = {{"sha256", "SHA-256"},
                      {"sha512", "SHA-512"},
                      {"sha1", "SHA-1"},
                      {"md5", "MD5"},
                      {"all", "All"}},
            .parameters = {ToolParameter::text("expect", "Expected hash", "",
                                               "optional \u2014 paste to verify")},
            .inputKind = InputKind::files({FileType::item()}, true),
            .preview = filehashPreview}) {}

// A list of one takes the branch of `digests` that starts no threads, and yields exactly one value
// for `front`.
std::string FileHash::digest(const Path& file, const std::string& algorithm, std::stop_token stop) {
    return digests(file, {algorithm}, stop).front();
}

std::vector<std::string> FileHash::digests(const Path& file,
                                           const std::vector<std::string>& algorithms,
                                           std::stop_token stop) {
    files::FileDescriptor fd = files::openRegularForReading(file);
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<std::unique_ptr<crypto::Digester>> digesters;
    for (const auto& a : algorithms)
        digesters.push_back(std::make_unique<crypto::Digester>(hashFor(a)));

    if (digesters.size() == 1) {
        // A small file needs no 1 MiB buffer: the duplicate finder hashes thousands of them.
        struct stat st {};
        // Stays at 1 MiB when fstat fails. Otherwise a file of 10,000 bytes gets a buffer of
        // 10,001 and one of 100 bytes gets 4096. The size is only a hint: the loop below runs
        // until a read returns 0, so a file that grows meanwhile is still hashed to its end.
        std::size_t chunk = kChunk;
        if (::fstat(fd.get(), &st) == 0 && st.st_size >= 0 &&
            static_cast<std::uint64_t>(st.st_size) < kChunk)
            chunk = std::max<std::size_t>(static_cast<std::size_t>(st.st_size) + 1, 4096);
        auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(chunk);
        for (;;) {
            if (stop.stop_requested()) throw Cancelled();
            std::size_t n = files::readUpTo(fd.get(), buffer.get(), chunk, file);
            if (n == 0) break;
            digesters.front()->update(crypto::ByteView(buffer.get(), n));
        }
        return {finish(*digesters.front(), file)};
    }

    // One reading feeds every digester: while they work on one chunk, the next one is read.
    auto buffers = std::array{std::make_unique_for_overwrite<std::uint8_t[]>(kChunk),
                              std::make_unique_for_overwrite<std::uint8_t[]>(kChunk)};
    // The bytes held in each buffer; 0 marks the end of the file. An empty file never enters the
    // reading loop, and its digests are those of no bytes.
    std::array<std::size_t, 2> sizes{0, 0};
    std::size_t current = 0;
    std::atomic<bool> done{false};
    // One place for each worker and one for the reader. Each chunk passes the barrier twice: once
    // to start hashing and once when all have finished.
    std::barrier sync(static_cast<std::ptrdiff_t>(digesters.size() + 1));
    std::vector<std::jthread> workers;
    for (auto& d : digesters) {
        // Workers read `current`, `sizes[current]` and that buffer only between the two waits. The
        // reader writes only the other buffer and its size in that time, and moves `current` after
        // the second wait, so none of these needs a lock.
        workers.emplace_back([&, digester = d.get()] {
            for (;;) {
                sync.arrive_and_wait();  // a chunk is ready, or the reading is over
                if (done.load()) return;
                digester->update(crypto::ByteView(buffers[current].get(), sizes[current]));
                sync.arrive_and_wait();  // this chunk is done
            }
        });
    }
    // Must run while the workers wait at the first barrier of a round. `done` is set before
    // arriving, so they see it as soon as they are released. Clearing the vector joins the
    // threads, which ends their use of the digesters and buffers.
    auto stopWorkers = [&] {
        done.store(true);
        sync.arrive_and_wait();
        workers.clear();
    };
    try {
        sizes[0] = files::readUpTo(fd.get(), buffers[0].get(), kChunk, file);
        while (sizes[current] > 0) {
            if (stop.stop_requested()) throw Cancelled();
            sync.arrive_and_wait();
            const std::size_t next = 1 - current;
            // A read error is held until the second wait. Thrown at once, it would make
            // `stopWorkers` arrive at the end-of-chunk wait; the workers would then go on to the
            // next first wait, and joining them would never return.
            std::exception_ptr readError;
            try {
                sizes[next] = files::readUpTo(fd.get(), buffers[next].get(), kChunk, file);
            } catch (...) {
                readError = std::current_exception();
            }
            sync.arrive_and_wait();
            if (readError) std::rethrow_exception(readError);
            current = next;
        }
    } catch (...) {
        stopWorkers();
        throw;
    }
    // The digests are finished only after the threads are joined, so no `update` can still be
    // running.
    stopWorkers();
    std::vector<std::string> out;
    for (auto& d : digesters) out.push_back(finish(*d, file));
    return out;
}

ToolResult FileHash::perform(const ToolInput& input, const std::string& mode, const Params& params,
                             const ToolContext& context) const {
    // Spaces around a pasted hash and its letter case don't matter, but the rest must equal the
    // whole digest.
    const std::string expected = unicode::toLower(unicode::trim(params["expect"]));
    const bool given = !expected.empty();
    const std::vector<std::string> algorithms =
        mode == "all" ? std::vector<std::string>{"md5", "sha1", "sha256", "sha512"}
                      : std::vector<std::string>{mode};
    const auto& files = input.files();
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Path& file = files[i];
        // Folders leave no line in the result, and a selection of folders alone gives an empty
        // text.
        if (isDirectory(file)) continue;
        context.checkCancelled();
        const auto values = digests(file, algorithms, context.stop);
        const std::string name = files::displayName(file);
        if (algorithms.size() > 1) lines.push_back(name);
        for (std::size_t a = 0; a < algorithms.size(); ++a) {
            std::string line;
            if (algorithms.size() == 1) {
                // Digest, two spaces, name: the layout sha256sum prints.
                line = values[a] + "  " + name;
            } else {
                std::string label = algorithms[a];
                for (char& c : label) c = asciiUpper(c);
                // Padding to 7 and the space after it line the digests up: "MD5" and "SHA512" both
                // put theirs after 8 characters.
                label.resize(std::max<std::size_t>(label.size(), 7), ' ');
                line = label + " " + values[a];
            }
            if (given) {
                // With several algorithms a mismatch is not marked, since one expected hash can
                // equal at most one of the four digests, whose lengths all differ.
                if (values[a] == expected) {
                    line += "  \u2713 match";
                } else if (algorithms.size() == 1) {
                    line += "  \u2717 mismatch";
                }
            }
            lines.push_back(std::move(line));
        }
        // A blank line between files; the one after the last file is trimmed off below.
        if (algorithms.size() > 1) lines.emplace_back();
        context.report(static_cast<double>(i + 1) / static_cast<double>(files.size()));
    }
    std::string text = join(lines, "\n");
    while (!text.empty() && text.back() == '\n') text.pop_back();
    while (!text.empty() && text.front() == '\n') text.erase(0, 1);
    return ToolResult::makeText(std::move(text));
}

}  // namespace quorvant
