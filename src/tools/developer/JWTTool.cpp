/*
 * Decodes, verifies or signs compact JSON Web Tokens. run() first strips the input down to the
 * bare token, then either signs it as a JSON payload or splits it at the dots and prints the
 * decoded header and payload with their times. Verifying adds a verdict to that same output.
 * Signing and verifying share hmac() and base64url(), so both work on the same form of the signing
 * input.
 */
#include "tools/developer/JWTTool.hpp"

#include <chrono>
#include <set>

#include "base/Utf8.hpp"
#include "core/json/Json.hpp"
#include "core/util/Base64.hpp"
#include "platform/crypto/Crypto.hpp"
#include "platform/locale/DateFormat.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

// sign() computes its MAC with HS256, so the "alg" here and the name passed there must change
// together.
constexpr std::string_view kHeader = R"({"alg":"HS256","typ":"JWT"})";
constexpr std::string_view kNotAToken =
    "Not a JWT. Expected three Base64URL parts separated by dots.";
constexpr std::string_view kNotAPayload = "For signing, input must be the payload as JSON.";

ToolDeclaration makeDeclaration() {
    const std::set<std::string> keyed = {"verify", "sign"};
    return {
        .id = JWTTool::kId,
        .title = "JWT",
        .symbol = "key",
        .category = ToolCategory::developer,
        .summary = "Decode a JSON Web Token, verify HS256/384/512, or sign a new one.",
        .keywords = {"json web token", "decode", "bearer", "auth", "verify", "sign"},
        .modes = {{"decode", "Decode"}, {"verify", "Verify HMAC"}, {"sign", "Sign (HS256)"}},
        .parameters = {ToolParameter::secret("secret", "Secret", keyed)},
        .sample =
            "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
            "eyJzdWIiOiIxMjM0IiwibmFtZSI6IkFuYSIsImlhdCI6MTc2NzIyNTYwMH0."
            "cQawTX2k2AY7T0TOtIzsQKBkulZ3Yj2o6d_2xUAHwCM",
        .modeSamples = {{"sign", R"({"sub":"1234","name":"Ana"})"}},
        .hints = {{"verify", "Checks the signature with your secret. Nothing is sent anywhere."}}};
}

// A pasted authorization header value works as the bare token.
std::string prepare(const std::string& text) {
    // Cuts out each "Bearer ", matched with this exact case and space, and joins what lies
    // between: "Bearer a.b.c" becomes "a.b.c". The copy is needed because run() takes views into
    // one continuous string.
    const std::string_view trimmed = unicode::trim(text);
    constexpr std::string_view bearer = "Bearer ";
    std::string out;
    out.reserve(trimmed.size());
    std::size_t from = 0;
    for (std::size_t at; (at = trimmed.find(bearer, from)) != std::string_view::npos;
         from = at + bearer.size()) {
        out.append(trimmed.substr(from, at - from));
    }
    out.append(trimmed.substr(from));
    return out;
}

// A bare number or string is valid JSON but no token part, so only containers are accepted.
std::optional<Json> objectOrArray(std::string_view text) {
    auto json = Json::parse(text);
    if (!json || !(json->isObject() || json->isArray())) return std::nullopt;
    return json;
}

// The view borrows from `bytes` and is good only while that vector lives.
std::string_view asText(const std::vector<std::uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Lists the time claims in a fixed order, whatever their order in the payload. Claims that are
// absent or not numbers are passed over; with none left, or a payload that is not an object, the
// result is empty and no "Times" heading appears.
std::string timesBlock(const std::vector<std::uint8_t>& payload) {
    const auto json = Json::parse(asText(payload));
    if (!json || !json->isObject()) return {};
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    std::string lines;
    for (const char* claim : {"iat", "nbf", "exp"}) {
        const Json* value = json->find(claim);
        if (!value || !value->number()) continue;
        const double seconds = *value->number();
        std::string line = std::string(claim) + "  " + DateFormat::formatMediumMedium(seconds);
        // Only "exp" gets a verdict, measured against the system clock in seconds since the epoch.
        if (std::string_view(claim) == "exp") line += seconds < now ? "  (expired)" : "  (valid)";
        if (!lines.empty()) lines += '\n';
        lines += line;
    }
    return lines.empty() ? std::string() : "\n\nTimes\n" + lines;
}

std::string algorithmOf(const std::vector<std::uint8_t>& header) {
    const auto json = Json::parse(asText(header));
    if (json && json->isObject()) {
        if (const Json* alg = json->find("alg"); alg && alg->string()) return *alg->string();
    }
    // No HMAC algorithm has this name, so verdict() ends in its refusal message, which shows the
    // "?".
    return "?";
}

std::string sign(const std::string& payload, const std::string& secret) {
    if (!objectOrArray(payload)) throw ToolError::invalidInput(std::string(kNotAPayload));
    // The payload is encoded exactly as given, not reformatted, so the token carries the same
    // spacing and member order as the input.
    const std::string input = JWTTool::base64url(crypto::bytesOf(kHeader)) + "." +
                              JWTTool::base64url(crypto::bytesOf(payload));
    const auto mac = JWTTool::hmac("HS256", crypto::bytesOf(input), crypto::bytesOf(secret));
    if (!mac) throw ToolError::failed("The system’s cryptography library couldn’t sign the token.");
    return input + "." + JWTTool::base64url(*mac);
}

std::string verdict(std::string_view header, std::string_view payload, std::string_view signature,
                    const std::vector<std::uint8_t>& headerBytes, const std::string& secret) {
    // The key is a shared secret, so only the HMAC family can be checked with it: "none" and the
    // public-key algorithms are refused rather than trusted or run with the secret as their key.
    const std::string algorithm = algorithmOf(headerBytes);
    // The MAC covers the encoded parts as received. Encoding the decoded JSON again could change
    // spacing or member order and make a good signature fail.
    const std::string input = std::string(header) + "." + std::string(payload);
    const auto mac = JWTTool::hmac(algorithm, crypto::bytesOf(input), crypto::bytesOf(secret));
    std::string out = "\n\nSignature\n";
    if (!mac) return out + "Can’t verify " + algorithm + " here. Only HS256, HS384 and HS512.";
    // Compared in encoded form, so the signature part is never decoded. It must therefore match
    // base64url() character for character, with no padding. The constant-time comparison keeps its
    // duration from telling how much of the signature matched.
    const std::string expected = JWTTool::base64url(*mac);
    const bool valid =
        crypto::equalConstantTime(crypto::bytesOf(expected), crypto::bytesOf(signature));
    return out + (valid ? "Valid " + algorithm + " signature." : std::string("Invalid signature."));
}

}  // namespace

JWTTool::JWTTool() : TextTool(makeDeclaration()) {}

// Takes the data before the key, while crypto::hmac takes the key first. Both are byte spans, so
// the compiler would not notice a swap.
std::optional<std::vector<std::uint8_t>> JWTTool::hmac(std::string_view algorithm,
                                                       std::span<const std::uint8_t> data,
                                                       std::span<const std::uint8_t> key) {
    crypto::Hash hash;
    if (algorithm == "HS256") {
        hash = crypto::Hash::sha256;
    } else if (algorithm == "HS384") {
        hash = crypto::Hash::sha384;
    } else if (algorithm == "HS512") {
        hash = crypto::Hash::sha512;
    } else {
        // Names outside the HMAC family stop here, before `hash` is read; the other branches have
        // each set it.
        return std::nullopt;
    }
    return crypto::hmac(hash, key, data);
}

std::string JWTTool::pretty(std::string_view bytes) {
    // Falls through to the repaired text when the bytes are no JSON container or cannot be
    // written, so decoding still shows something.
    if (auto json = objectOrArray(bytes)) {
        Json::WriteOptions options;
        options.pretty = true;
        options.sortedKeys = true;
        if (auto text = json->write(options)) return *text;
    }
    return utf8::repair(bytes);
}

std::string JWTTool::base64url(std::span<const std::uint8_t> bytes) {
    std::string out = base64::encode(bytes);
    // Rewrites the string in place. `kept` never runs ahead of the character being read, so
    // nothing is overwritten too early: "+/8=" becomes "-_8", and the resize cuts off the
    // leftover.
    std::size_t kept = 0;
    for (char c : out) {
        if (c == '=') continue;
        out[kept++] = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    out.resize(kept);
    return out;
}

std::optional<std::vector<std::uint8_t>> JWTTool::readBase64url(std::string_view text) {
    std::string standard(text);
    // Undoes base64url(): maps the two URL characters back and restores the padding, so "-_8"
    // becomes "+/8=" before the standard decoder sees it.
    for (char& c : standard) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    while (standard.size() % 4 != 0) standard += '=';
    return base64::decode(standard);
}

std::string JWTTool::run(const std::string& text, const std::string& mode,
                         const Params& params) const {
    const std::string prepared = prepare(text);
    // Signing leaves before the split, because its input is a JSON payload and not a token.
    if (mode == "sign") return sign(prepared, params.string("secret"));

    std::vector<std::string_view> pieces;
    std::string_view rest = prepared;
    // Stops after three pieces; the remainder is then added as the last one. "a.b" thus gives two
    // pieces and "a.b.c.d" four, and both are refused. The views point into `prepared`, which must
    // outlive them.
    for (std::size_t dot; (dot = rest.find('.')) != std::string_view::npos && pieces.size() < 3;) {
        pieces.push_back(rest.substr(0, dot));
        rest.remove_prefix(dot + 1);
    }
    pieces.push_back(rest);
    if (pieces.size() != 3) throw ToolError::invalidInput(std::string(kNotAToken));
    const auto header = readBase64url(pieces[0]);
    const auto payload = readBase64url(pieces[1]);
    // Only header and payload must decode; the signature part is left to verdict().
    if (!header || !payload) throw ToolError::invalidInput(std::string(kNotAToken));

    std::string out =
        "Header\n" + pretty(asText(*header)) + "\n\nPayload\n" + pretty(asText(*payload));
    out += timesBlock(*payload);
    if (mode == "verify")
        out += verdict(pieces[0], pieces[1], pieces[2], *header, params.string("secret"));
    return out;
}

}  // namespace quorvant
