/*
 * Turns bytes into digests, HMACs, derived keys and AES-256-GCM ciphertext through a table of
 * libcrypto functions that the first use fills with dlopen and dlsym, and draws random numbers
 * from getrandom. The table's pointers are null when loading failed, so `loaded()` has to be asked
 * before calling through them. The one-shot digest and HMAC run on Digester, while the one-shot
 * GCM functions and GcmStream each set up their own cipher context. Both streaming classes keep an
 * `ok` flag that turns true once the constructor succeeds and is cleared by a failed step or by
 * finishing, so a stream gives its result at most once.
 */
#include "platform/crypto/Crypto.hpp"

#include <dlfcn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace quorvant::crypto {

namespace {

// libcrypto is opened on the first digest, MAC or cipher rather than linked: loading and
// relocating it costs every start of the program more than most command-line runs take in all,
// and most of them never touch it. OpenSSL 3 keeps this file name for all its 3.x releases.
constexpr const char* kLibraryFile = "libcrypto.so.3";

// One list drives both the pointer declarations in Library and the lookups in ssl(), so the two
// can't drift apart. Adding a name makes it a requirement: a libcrypto without that symbol counts
// as not loaded at all.
#define QUORVANT_LIBCRYPTO_FUNCTIONS(X) \
    X(CRYPTO_memcmp)                    \
    X(EVP_CIPHER_CTX_ctrl)              \
    X(EVP_CIPHER_CTX_free)              \
    X(EVP_CIPHER_CTX_new)               \
    X(EVP_DecryptFinal_ex)              \
    X(EVP_DecryptInit_ex)               \
    X(EVP_DecryptUpdate)                \
    X(EVP_DigestFinal_ex)               \
    X(EVP_DigestInit_ex)                \
    X(EVP_DigestUpdate)                 \
    X(EVP_EncryptFinal_ex)              \
    X(EVP_EncryptInit_ex)               \
    X(EVP_EncryptUpdate)                \
    X(EVP_MAC_CTX_free)                 \
    X(EVP_MAC_CTX_new)                  \
    X(EVP_MAC_fetch)                    \
    X(EVP_MAC_final)                    \
    X(EVP_MAC_free)                     \
    X(EVP_MAC_init)                     \
    X(EVP_MAC_update)                   \
    X(EVP_MD_CTX_free)                  \
    X(EVP_MD_CTX_new)                   \
    X(EVP_MD_get0_name)                 \
    X(EVP_aes_256_gcm)                  \
    X(EVP_md5)                          \
    X(EVP_sha1)                         \
    X(EVP_sha256)                       \
    X(EVP_sha384)                       \
    X(EVP_sha512)                       \
    X(OSSL_PARAM_construct_end)         \
    X(OSSL_PARAM_construct_utf8_string) \
    X(PKCS5_PBKDF2_HMAC)

// The library's functions this file calls; all null when it could not be opened, and then every
// operation reports failure.
struct Library {
    // Callers test this one flag instead of single pointers; it is true only when every pointer
    // below is set.
    bool loaded = false;
// decltype takes the exact signature from OpenSSL's header, and naming the function there creates
// no link dependency because the operand isn't evaluated.
#define QUORVANT_DECLARE(name) decltype(&::name) name = nullptr;
    QUORVANT_LIBCRYPTO_FUNCTIONS(QUORVANT_DECLARE)
#undef QUORVANT_DECLARE
};

// The function-local static runs the loader once even when several threads arrive first. A failed
// load is kept too, so it isn't tried again in this process.
const Library& ssl() {
    static const Library library = [] {
        Library l;
        // Kept open until the process ends, like a linked library.
        void* handle = ::dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
        if (!handle) return l;
        bool all = true;
// The stringised name is what dlsym looks up; `all` stays false after a single miss, whatever
// later lookups find.
#define QUORVANT_RESOLVE(name)                                            \
    l.name = reinterpret_cast<decltype(&::name)>(::dlsym(handle, #name)); \
    all = all && l.name != nullptr;
        QUORVANT_LIBCRYPTO_FUNCTIONS(QUORVANT_RESOLVE)
#undef QUORVANT_RESOLVE
        if (!all) return Library{};
        l.loaded = true;
        return l;
    }();
    return library;
}

bool loaded() {
    return ssl().loaded;
}

// Calls through the table unchecked, so `loaded()` must already have returned true. The returned
// object belongs to OpenSSL and isn't freed here.
const EVP_MD* messageDigest(Hash hash) {
    switch (hash) {
        case Hash::md5:
            return ssl().EVP_md5();
        case Hash::sha1:
            return ssl().EVP_sha1();
        case Hash::sha256:
            return ssl().EVP_sha256();
        case Hash::sha384:
            return ssl().EVP_sha384();
        case Hash::sha512:
            return ssl().EVP_sha512();
    }
    // Reached only by a value outside the enumeration; having no default lets the compiler warn
    // when a Hash is added.
    return nullptr;
}

// unique_ptr skips the deleter for null, and a non-null context exists only after a successful
// load, so the table's pointer is set here.
struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { ssl().EVP_CIPHER_CTX_free(c); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter>;

// The cipher updates and PBKDF2 take lengths as int; a larger size would change its value in the
// cast.
bool fitsInt(std::size_t n) {
    return n <= static_cast<std::size_t>(INT_MAX);
}

std::atomic<RandomSource> testSource{nullptr};

// The kernel's generator, which blocks only until it is first seeded at boot.
bool fill(std::uint8_t* out, std::size_t n) {
    // Read once into a local, so that a concurrent reset to null can't slip in between the test
    // and the call.
    if (RandomSource source = testSource.load()) return source(out, n);
    // getrandom may deliver less than asked. With n = 1000 and 256 bytes returned, the next turn
    // asks for 744 bytes at offset 256.
    while (n > 0) {
        const ssize_t got = ::getrandom(out, n, 0);
        if (got < 0 && errno == EINTR) continue;
        // The buffer may be partly filled by now, so callers discard it.
        if (got <= 0) return false;
        out += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

// A view, not a copy: it is valid only as long as the text's own storage.
ByteView bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::optional<Bytes> randomBytes(std::size_t n) {
    Bytes out(n);
    if (n == 0) return out;
    if (!fill(out.data(), n)) return std::nullopt;
    return out;
}

std::optional<std::uint32_t> randomBelow(std::uint32_t n) {
    // Both 0 and 1 leave 0 as the sole result, and returning here keeps the modulo below from
    // dividing by zero.
    if (n <= 1) return 0;
    // Rejection sampling: drop the top values that would make some results more likely.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % n + 1) % n;
    // For n = 10, 2^32 mod 10 is 6, so the limit is 4294967289 and the accepted values 0 to
    // 4294967289 give each digit equally often. For n = 16 the outer modulo turns 16 into 0 and
    // nothing is dropped. Less than half of the range is ever rejected, so few turns are needed.
    for (;;) {
        std::uint32_t v = 0;
        if (!fill(reinterpret_cast<std::uint8_t*>(&v), sizeof v)) return std::nullopt;
        if (v <= limit) return v % n;
    }
}

// A usable digester has exactly one of the two contexts set, and update and finish tell a digest
// from an HMAC by whether `md` is null.
struct Digester::State {
    EVP_MD_CTX* md = nullptr;    // a plain digest
    EVP_MAC_CTX* mac = nullptr;  // an HMAC
    bool ok = false;

    ~State() {
        if (md) ssl().EVP_MD_CTX_free(md);
        if (mac) ssl().EVP_MAC_CTX_free(mac);
    }
};

// A failed setup leaves `ok` false, which update and finish then report.
Digester::Digester(Hash hash) : state_(std::make_unique<State>()) {
    if (!loaded()) return;
    state_->md = ssl().EVP_MD_CTX_new();
    state_->ok =
        state_->md && ssl().EVP_DigestInit_ex(state_->md, messageDigest(hash), nullptr) == 1;
}

Digester::Digester(Hash hash, ByteView key) : state_(std::make_unique<State>()) {
    if (!loaded()) return;
    EVP_MAC* hmacAlgorithm = ssl().EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (!hmacAlgorithm) return;
    state_->mac = ssl().EVP_MAC_CTX_new(hmacAlgorithm);
    ssl().EVP_MAC_free(hmacAlgorithm);  // the context keeps its own reference
    if (!state_->mac) return;
    // The cast is there because the parameter constructor takes a plain char pointer. Its length
    // argument of 0 makes OpenSSL measure the name itself.
    char* digestName = const_cast<char*>(ssl().EVP_MD_get0_name(messageDigest(hash)));
    const OSSL_PARAM params[] = {ssl().OSSL_PARAM_construct_utf8_string("digest", digestName, 0),
                                 ssl().OSSL_PARAM_construct_end()};
    // A null key pointer means "no key" to OpenSSL; an empty key must still be a key.
    static const std::uint8_t empty = 0;
    state_->ok =
        ssl().EVP_MAC_init(state_->mac, key.empty() ? &empty : key.data(), key.size(), params) == 1;
}

Digester::~Digester() = default;

bool Digester::update(ByteView piece) {
    // An empty piece changes nothing and isn't passed on, as its data pointer may be null.
    if (!state_->ok || piece.empty()) return state_->ok;
    state_->ok = state_->md ? ssl().EVP_DigestUpdate(state_->md, piece.data(), piece.size()) == 1
                            : ssl().EVP_MAC_update(state_->mac, piece.data(), piece.size()) == 1;
    return state_->ok;
}

std::optional<Bytes> Digester::finish() {
    if (!state_->ok) return std::nullopt;
    // Cleared before finalising, so a second finish or a late update reports failure instead of
    // using a finalised context.
    state_->ok = false;
    // Room for the longest digest; the length written back trims it, for example to 32 bytes for
    // SHA-256.
    Bytes out(EVP_MAX_MD_SIZE);
    if (state_->md) {
        unsigned int len = 0;
        if (ssl().EVP_DigestFinal_ex(state_->md, out.data(), &len) != 1) return std::nullopt;
        out.resize(len);
    } else {
        std::size_t len = 0;
        if (ssl().EVP_MAC_final(state_->mac, out.data(), &len, out.size()) != 1)
            return std::nullopt;
        out.resize(len);
    }
    return out;
}

std::optional<Bytes> digest(Hash hash, ByteView data) {
    Digester d(hash);
    // The result can go unchecked: a failure sticks in the digester and makes finish return
    // nothing.
    d.update(data);
    return d.finish();
}

std::optional<Bytes> hmac(Hash hash, ByteView key, ByteView data) {
    Digester d(hash, key);
    d.update(data);
    return d.finish();
}

// Only the length can show in the timing. When libcrypto is missing, non-empty runs count as
// unequal, so a MAC check then fails rather than passes.
bool equalConstantTime(ByteView a, ByteView b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    if (!loaded()) return false;
    return ssl().CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::optional<Bytes> pbkdf2Sha256(ByteView password, ByteView salt, std::uint32_t iterations,
                                  std::size_t length) {
    // Everything cast to int below is bounded here first, and zero iterations are refused.
    if (!fitsInt(password.size()) || !fitsInt(salt.size()) || !fitsInt(length) || iterations == 0 ||
        iterations > static_cast<std::uint32_t>(INT_MAX)) {
        return std::nullopt;
    }
    if (!loaded()) return std::nullopt;
    Bytes out(length, 0);
    static const char empty = 0;
    const char* pw = password.empty() ? &empty : reinterpret_cast<const char*>(password.data());
    if (ssl().PKCS5_PBKDF2_HMAC(pw, static_cast<int>(password.size()), salt.data(),
                                static_cast<int>(salt.size()), static_cast<int>(iterations),
                                ssl().EVP_sha256(), static_cast<int>(length), out.data()) != 1) {
        // A failed derivation may have left part of the key in the buffer.
        wipe(out);
        return std::nullopt;
    }
    return out;
}

// GCM depends on a nonce not being repeated under the same key; choosing a fresh one is up to the
// caller.
std::optional<Sealed> aesGcmSeal(ByteView key, ByteView nonce, ByteView plaintext) {
    if (key.size() != kGcmKeySize || nonce.size() != kGcmNonceSize || !fitsInt(plaintext.size())) {
        return std::nullopt;
    }
    if (!loaded()) return std::nullopt;
    CipherContext ctx(ssl().EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    Sealed sealed;
    sealed.ciphertext.resize(plaintext.size());
    sealed.tag.resize(kGcmTagSize);
    int len = 0;
    int total = 0;
    // The order matters: the cipher is chosen first without a key, then the nonce length is set,
    // and only then are key and nonce read.
    if (ssl().EVP_EncryptInit_ex(ctx.get(), ssl().EVP_aes_256_gcm(), nullptr, nullptr, nullptr) !=
            1 ||
        ssl().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                                  nullptr) != 1 ||
        ssl().EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
        return std::nullopt;
    }
    // Empty plaintext skips the update, leaves `total` at 0 and still gets a tag.
    if (!plaintext.empty()) {
        if (ssl().EVP_EncryptUpdate(ctx.get(), sealed.ciphertext.data(), &len, plaintext.data(),
                                    static_cast<int>(plaintext.size())) != 1) {
            return std::nullopt;
        }
        total = len;
    }
    // GCM has no padding, so the final step writes nothing here; a non-zero length is treated as a
    // failure. The tag can be fetched only after that step.
    std::uint8_t tail[16];
    if (ssl().EVP_EncryptFinal_ex(ctx.get(), tail, &len) != 1 || len != 0 ||
        static_cast<std::size_t>(total) != plaintext.size() ||
        ssl().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize),
                                  sealed.tag.data()) != 1) {
        return std::nullopt;
    }
    return sealed;
}

std::optional<Bytes> aesGcmOpen(ByteView key, ByteView nonce, ByteView ciphertext, ByteView tag) {
    if (key.size() != kGcmKeySize || nonce.size() != kGcmNonceSize || tag.size() != kGcmTagSize ||
        !fitsInt(ciphertext.size())) {
        return std::nullopt;
    }
    if (!loaded()) return std::nullopt;
    CipherContext ctx(ssl().EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    Bytes plain(ciphertext.size());
    int len = 0;
    if (ssl().EVP_DecryptInit_ex(ctx.get(), ssl().EVP_aes_256_gcm(), nullptr, nullptr, nullptr) !=
            1 ||
        ssl().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()),
                                  nullptr) != 1 ||
        ssl().EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1) {
        return std::nullopt;
    }
    if (!ciphertext.empty() &&
        ssl().EVP_DecryptUpdate(ctx.get(), plain.data(), &len, ciphertext.data(),
                                static_cast<int>(ciphertext.size())) != 1) {
        return std::nullopt;
    }
    // The control call takes a non-const pointer, so it gets a copy of the caller's tag.
    Bytes expected(tag.begin(), tag.end());
    std::uint8_t tail[16];
    // The tag has to be set before the final step, because that step compares it. On a mismatch
    // `plain` already holds decrypted bytes, which are wiped instead of returned.
    if (ssl().EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagSize),
                                  expected.data()) != 1 ||
        ssl().EVP_DecryptFinal_ex(ctx.get(), tail, &len) != 1) {
        wipe(plain);
        return std::nullopt;
    }
    return plain;
}

struct GcmStream::State {
    CipherContext ctx{loaded() ? ssl().EVP_CIPHER_CTX_new() : nullptr};
    // Has no initial value; the constructor sets it before anything reads it.
    Direction direction;
    bool ok = false;
};

GcmStream::GcmStream(Direction direction, ByteView key, ByteView nonce)
    : state_(std::make_unique<State>()) {
    state_->direction = direction;
    if (!state_->ctx || key.size() != kGcmKeySize || nonce.size() != kGcmNonceSize) return;
    const bool seal = direction == Direction::seal;
    auto init = seal ? ssl().EVP_EncryptInit_ex : ssl().EVP_DecryptInit_ex;
    state_->ok = init(state_->ctx.get(), ssl().EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                 ssl().EVP_CIPHER_CTX_ctrl(state_->ctx.get(), EVP_CTRL_GCM_SET_IVLEN,
                                           static_cast<int>(nonce.size()), nullptr) == 1 &&
                 init(state_->ctx.get(), nullptr, nullptr, key.data(), nonce.data()) == 1;
}

GcmStream::~GcmStream() = default;

bool GcmStream::ok() const {
    return state_->ok;
}

bool GcmStream::update(ByteView piece, std::uint8_t* out) {
    if (!state_->ok) return false;
    if (piece.empty()) return true;
    // An oversized piece ends the stream for good, since going on without it would give a tag over
    // less than the caller passed.
    if (!fitsInt(piece.size())) return state_->ok = false;
    int len = 0;
    auto step =
        state_->direction == Direction::seal ? ssl().EVP_EncryptUpdate : ssl().EVP_DecryptUpdate;
    state_->ok =
        step(state_->ctx.get(), out, &len, piece.data(), static_cast<int>(piece.size())) == 1 &&
        static_cast<std::size_t>(len) == piece.size();
    return state_->ok;
}

std::optional<Bytes> GcmStream::finishSeal() {
    if (!state_->ok || state_->direction != Direction::seal) return std::nullopt;
    state_->ok = false;
    std::uint8_t tail[16];
    int len = 0;
    Bytes tag(kGcmTagSize);
    if (ssl().EVP_EncryptFinal_ex(state_->ctx.get(), tail, &len) != 1 || len != 0 ||
        ssl().EVP_CIPHER_CTX_ctrl(state_->ctx.get(), EVP_CTRL_GCM_GET_TAG,
                                  static_cast<int>(kGcmTagSize), tag.data()) != 1) {
        return std::nullopt;
    }
    return tag;
}

// A sealing stream or a tag of the wrong length is refused before `ok` is cleared, so the call can
// be repeated; once a tag has been tried, the stream is spent.
bool GcmStream::finishOpen(ByteView tag) {
    if (!state_->ok || state_->direction != Direction::open || tag.size() != kGcmTagSize)
        return false;
    state_->ok = false;
    Bytes expected(tag.begin(), tag.end());
    std::uint8_t tail[16];
    int len = 0;
    return ssl().EVP_CIPHER_CTX_ctrl(state_->ctx.get(), EVP_CTRL_GCM_SET_TAG,
                                     static_cast<int>(kGcmTagSize), expected.data()) == 1 &&
           ssl().EVP_DecryptFinal_ex(state_->ctx.get(), tail, &len) == 1 && len == 0;
}

void setRandomSourceForTesting(RandomSource source) {
    testSource.store(source);
}

// explicit_bzero isn't optimised away before a free, as a plain memset may be. It covers size()
// bytes, so wipe before shrinking the vector.
void wipe(Bytes& bytes) {
    if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
}

}  // namespace quorvant::crypto
