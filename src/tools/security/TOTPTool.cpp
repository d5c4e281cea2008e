#include "tools/security/TOTPTool.hpp"

#include <algorithm>

#include "base/Hex.hpp"
#include "base/Utf8.hpp"
#include "core/guide/ParamTune.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// The position of a character is its 5-bit value, so the order matters: A is 0, Z is 25, 2 is 26
// and 7 is 31.
constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
const char* const kBadSecret = "Secret must be Base32 (A–Z, 2–7).";

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string asciiUpper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// A URL may hold only printable ASCII without spaces and a few delimiters.
bool parsableUrl(std::string_view s) {
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '|' || c == '}') {
            return false;
        }
    }
    return true;
}

// An optional sign followed by digits only.
std::optional<std::int64_t> wholeNumber(std::string_view s) {
    // Skips the sign; an empty string or a lone sign then has no digits left and is refused.
    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    if (i == s.size()) return std::nullopt;
    std::int64_t v = 0;
    for (std::size_t j = i; j < s.size(); ++j) {
        if (s[j] < '0' || s[j] > '9') return std::nullopt;
        if (v > 1'000'000'000'000LL)
            return std::nullopt;  // far past any bound; stop before overflow
        v = v * 10 + (s[j] - '0');
    }
    return s[0] == '-' ? -v : v;
}

// What a link supplies. An empty optional means the link gave no usable value, and report keeps
// its own.
struct KeyUri {
    std::string label;
    std::string secret;
    std::optional<std::int64_t> digits;
    std::optional<std::int64_t> period;
    std::optional<std::string> algorithm;
};

std::optional<KeyUri> parseKeyUri(std::string_view text) {
    if (!parsableUrl(text)) return std::nullopt;
    std::string_view rest = text.substr(std::string_view("otpauth://").size());
    // The fragment goes first, so that a question mark inside it is not taken for the start of the
    // query.
    const std::size_t fragment = rest.find('#');
    if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
    const std::size_t q = rest.find('?');
    std::string_view query = q == std::string_view::npos ? std::string_view() : rest.substr(q + 1);
    std::string_view authorityAndPath = rest.substr(0, q);
    const std::size_t slash = authorityAndPath.find('/');
    // The label is the path; whatever stands before the first slash is not looked at.
    std::string_view path =
        slash == std::string_view::npos ? std::string_view() : authorityAndPath.substr(slash);

    KeyUri uri;
    auto label = hex::percentDecode(path);
    if (!label) return std::nullopt;
    std::string_view l = *label;
    while (!l.empty() && l.front() == '/') l.remove_prefix(1);
    while (!l.empty() && l.back() == '/') l.remove_suffix(1);
    // Percent escapes can decode to bytes that are not valid UTF-8, so the label is repaired
    // before it is shown.
    uri.label = utf8::repair(l);

    bool haveSecret = false;
    // Takes one item per turn, up to the next ampersand. Names are compared without regard to
    // case, unknown ones are ignored, and for a repeated name the last usable value wins.
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (item.empty()) continue;
        const std::size_t eq = item.find('=');
        auto name = hex::percentDecode(item.substr(0, eq));
        // Stays empty when the item has no equals sign, which differs from an empty value.
        std::optional<std::string> value;
        if (eq != std::string_view::npos) {
            value = hex::percentDecode(item.substr(eq + 1));
            if (!value) return std::nullopt;
        }
        if (!name) return std::nullopt;
        const std::string key = asciiLower(*name);
        if (key == "secret") {
            uri.secret = value.value_or("");
            haveSecret = true;
        } else if (key == "digits" && value) {
            // A value that is not a whole number is ignored rather than failing the link; the
            // range is checked later, in report.
            if (auto n = wholeNumber(*value)) uri.digits = n;
        } else if (key == "period" && value) {
            if (auto n = wholeNumber(*value)) uri.period = n;
        } else if (key == "algorithm" && value) {
            uri.algorithm = *value;
        }
    }
    // Without a secret the whole link stands in for it; its colon is not Base32, so the user gets
    // the bad secret message.
    if (!haveSecret) uri.secret = std::string(text);
    return uri;
}

std::vector<ParamTuning> totpTuning() {
    using namespace tune;
    return {
        {{"digits"},
         [](ParamTune& r) {
             r.presets({{"6", 6}, {"8", 8}}).help("Almost every service uses 6.");
         }},
        {{"period"},
         [](ParamTune& r) {
             r.presets({{"30 s", 30}, {"60 s", 60}}).help("Almost every service uses 30 s.");
         }},
    };
}

}  // namespace

// The number fields offer 6 to 8 digits and 15 to 120 seconds. A link may go beyond that, up to
// the wider kMin and kMax bounds.
TOTPTool::TOTPTool()
    : TextTool({.id = TOTPTool::kId,
                .title = "TOTP codes",
                .symbol = "lock.rotation",
                .category = ToolCategory::security,
                .summary = "Current 2FA code from a Base32 secret or otpauth:// link.",
                .keywords = {"2fa", "otp", "authenticator", "mfa", "one-time", "two-factor"},
                .modes = {{"code", "Current code"}},
                .parameters = {ToolParameter::number("digits", "Digits", 6, 6, 8, 1),
                               ToolParameter::number("period", "Period (s)", 30, 15, 120, 1)},
                .sample = "QT7NVR4WZLKMA6CE",
                .modeSamples = {{"code", "QT7NVR4WZLKMA6CE"}},
                .tuning = totpTuning()}) {}

// Collects 5 bits per character and emits a byte whenever 8 are ready. Padding, spaces and hyphens
// are skipped anywhere, and any other foreign character gives no result. "MZXQ" holds 20 bits: the
// bytes 0x66 and 0x6F, with the last 4 bits dropped.
std::optional<std::vector<std::uint8_t>> TOTPTool::base32(std::string_view text) {
    std::vector<std::uint8_t> out;
    std::uint32_t acc = 0;
    int bits = 0;
    for (char c : asciiUpper(text)) {
        if (c == '=' || c == ' ' || c == '-') continue;
        const auto pos = kBase32.find(c);
        if (pos == std::string_view::npos) return std::nullopt;
        acc = (acc << 5) | static_cast<std::uint32_t>(pos);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
            // Keeps only the bits not yet emitted, at most 4, so the accumulator stays small
            // however long the secret is.
            acc &= (1u << bits) - 1;
        }
    }
    return out;
}

// Computes the HMAC of the number of periods elapsed since 1970 and cuts it down to the wanted
// digits. It checks the ranges itself, as a period of 0 would divide by zero.
std::string TOTPTool::code(const std::vector<std::uint8_t>& secret, std::chrono::sys_seconds time,
                           int digits, std::int64_t period, const std::string& algorithm) {
    if (digits < kMinDigits || digits > kMaxDigits || period < kMinPeriod || period > kMaxPeriod) {
        throw ToolError::invalidInput("Digits must be 1 to 10 and the period 1 to 86400 seconds.");
    }
    const std::int64_t seconds = time.time_since_epoch().count();
    // Before 1970 the counter would be negative; there is no such code, so it stays at 0.
    const auto counter = static_cast<std::uint64_t>(std::max<std::int64_t>(seconds, 0) / period);
    std::uint8_t message[8];
    // Most significant byte first: counter 1 becomes seven zero bytes and a 1.
    for (int i = 0; i < 8; ++i) message[i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
    const std::string name = asciiUpper(algorithm);
    // Letter case is ignored, and any other name means SHA-1.
    const crypto::Hash hash = name == "SHA256"   ? crypto::Hash::sha256
                              : name == "SHA512" ? crypto::Hash::sha512
                                                 : crypto::Hash::sha1;
    auto mac = crypto::hmac(hash, secret, message);
    if (!mac) throw ToolError::failed("Could not compute the code.");
    // The low four bits of the last byte give 0 to 15, so the four bytes read end at index 18 at
    // most, inside even the 20-byte SHA-1 result.
    const std::size_t offset = mac->back() & 0x0F;
    // Clearing the top bit leaves a 31-bit number, the same whether read as signed or unsigned.
    const std::uint64_t value = ((static_cast<std::uint64_t>((*mac)[offset]) & 0x7F) << 24) |
                                (static_cast<std::uint64_t>((*mac)[offset + 1]) << 16) |
                                (static_cast<std::uint64_t>((*mac)[offset + 2]) << 8) |
                                (*mac)[offset + 3];
    // Needs 64 bits, since ten digits make it 10000000000.
    std::uint64_t modulus = 1;
    for (int i = 0; i < digits; ++i) modulus *= 10;
    std::string out = std::to_string(value % modulus);
    // Leading zeros belong to the code: 4521 with six digits becomes "004521".
    if (out.size() < static_cast<std::size_t>(digits))
        out.insert(0, static_cast<std::size_t>(digits) - out.size(), '0');
    return out;
}

std::string TOTPTool::run(const std::string& text, const std::string&, const Params& params) const {
    return report(text, params, std::chrono::floor<std::chrono::seconds>(Clock::now()));
}

std::string TOTPTool::report(const std::string& text, const Params& params,
                             std::chrono::sys_seconds now) const {
    const std::string_view input = unicode::trim(text);
    if (input.empty()) return "";
    std::int64_t digits = params.integer("digits");
    std::int64_t period = params.integer("period");
    std::string algorithm = "SHA1";
    std::string label;
    std::string secretText(input);
    // The scheme is matched in any letter case; input without it is taken as a bare secret.
    if (asciiLower(input.substr(0, 10)) == "otpauth://") {
        if (auto uri = parseKeyUri(input)) {
            label = uri->label;
            secretText = uri->secret;
            if (uri->digits) digits = *uri->digits;
            if (uri->period) period = *uri->period;
            if (uri->algorithm) algorithm = *uri->algorithm;
        }
    }
    auto secret = base32(secretText);
    // A secret too short for one byte, such as a single letter, decodes to nothing and is refused
    // too.
    if (!secret || secret->empty()) throw ToolError::invalidInput(kBadSecret);
    // Link values arrive unchecked, so both ranges are tested before the narrowing to int and the
    // division by the period.
    if (digits < kMinDigits || digits > kMaxDigits)
        throw ToolError::invalidInput("Digits must be between 1 and 10.");
    if (period < kMinPeriod || period > kMaxPeriod) {
        throw ToolError::invalidInput("The period must be between 1 and 86400 seconds.");
    }
    const std::int64_t whole = now.time_since_epoch().count();
    // Runs from the full period down to 1 and never shows 0: with 30 seconds, time 59 leaves 1 and
    // time 60 leaves 30. The second modulo keeps the result in range for times before 1970.
    const std::int64_t remaining = period - ((whole % period) + period) % period;
    const std::string current = code(*secret, now, static_cast<int>(digits), period, algorithm);
    // One period later the counter is one higher, which gives the code that follows.
    const std::string next = code(*secret, now + std::chrono::seconds(period),
                                  static_cast<int>(digits), period, algorithm);
    std::string out;
    if (!label.empty()) out += label + "\n";
    // The no-break space keeps the number and its unit on the same line.
    out += current + "\n\nNext " + next + " in " + std::to_string(remaining) + "\u00A0s";
    return out;
}

}  // namespace quorvant
