/*
 * Builds the text that goes into a QR code and the bar pattern of the retail symbols. qrPayload
 * picks a layout by mode and has each typed value escaped for it, so that a separator inside a
 * value can't end its field. eanPattern takes digit values already read from the text, completes
 * or verifies the check digit, then joins seven-module digit patterns between guard bars into a
 * string where '1' is a dark module. Input that can't make a symbol throws ToolError.
 */
#include "tools/images/CodeText.hpp"

#include <array>

#include "base/ToolError.hpp"

namespace quorvant::codes {

namespace {

void appendVCardLine(std::string& out, const char* field, const std::string& value,
                     bool evenWhenEmpty = false) {
    if (value.empty() && !evenWhenEmpty) return;
    out += field;
    out += escapeVCard(value);
    out += '\n';
}

// RFC 3986's unreserved characters go through as they are; everything else is percent-encoded.
bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void percentEncode(std::string& out, std::string_view value, std::string_view alsoKept) {
    static const char hex[] = "0123456789ABCDEF";
    // The byte is unsigned so that the shift below gives 0 to 15 for bytes past 127 too: "é" in
    // UTF-8 becomes "%C3%A9".
    for (unsigned char c : value) {
        if (unreserved(c) || alsoKept.find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
}

// ISO/IEC 15420's number set A (odd parity); set C is its complement and set B set C reversed.
constexpr std::array<const char*, 10> kSetA = {"0001101", "0011001", "0010011", "0111101",
                                               "0100011", "0110001", "0101111", "0111011",
                                               "0110111", "0001011"};
// Which set each left-half digit of an EAN-13 number takes, by its first digit.
constexpr std::array<const char*, 10> kParity = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                 "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};

// Here and in the other two sets d must be 0 to 9; eanPattern has refused anything else by then.
std::string setA(int d) {
    return kSetA[d];
}
std::string setC(int d) {
    std::string s = kSetA[d];
    for (char& c : s) c = c == '0' ? '1' : '0';
    return s;
}
// For 0, set A is 0001101, set C 1110010 and so set B 0100111.
std::string setB(int d) {
    std::string s = setC(d);
    return {s.rbegin(), s.rend()};
}

}  // namespace

std::string escapeWifi(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '\\' || c == ';' || c == ',' || c == ':') out += '\\';
        out += c;
    }
    return out;
}

// A value can't start a vCard line of its own, since its line breaks leave here as a backslash and
// an "n".
std::string escapeVCard(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            // CRLF, CR and LF alike become one escaped line break.
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
            out += "\\n";
            continue;
        }
        if (c == '\\' || c == ',' || c == ';') out += '\\';
        out += c;
    }
    return out;
}

std::string mailto(std::string_view address, std::string_view subject, std::string_view body) {
    std::string out = "mailto:";
    // The characters an address may carry as they are in a mailto link (RFC 6068's some-delims
    // less "&", "?" and "#", which would end the address).
    percentEncode(out, address, "@!$'()*+,;=:");
    // The first field that has a value takes "?", later ones "&"; with no subject, the body gets
    // the "?".
    char separator = '?';
    for (auto [name, value] : {std::pair{"subject", subject}, std::pair{"body", body}}) {
        if (value.empty()) continue;
        out += separator;
        out += name;
        out += '=';
        percentEncode(out, value, "");
        separator = '&';
    }
    return out;
}

std::string qrPayload(const std::string& text, const std::string& mode, const Params& params) {
    if (mode == "wifi") {
        const std::string& sec = params["sec"];
        std::string out = "WIFI:T:" + sec + ";S:" + escapeWifi(params["ssid"]) + ";";
        if (sec != "nopass") out += "P:" + escapeWifi(params["pass"]) + ";";
        // The last field has its own ";", and this one ends the record: an open network "a;b"
        // gives "WIFI:T:nopass;S:a\;b;;".
        return out + ";";
    }
    if (mode == "vcard") {
        std::string out = "BEGIN:VCARD\nVERSION:3.0\n";
        // FN is written even without a name, because vCard 3.0 requires it.
        appendVCardLine(out, "FN:", params["name"], true);
        appendVCardLine(out, "ORG:", params["org"]);
        appendVCardLine(out, "TEL:", params["phone"]);
        appendVCardLine(out, "EMAIL:", params["mail"]);
        appendVCardLine(out, "URL:", params["url"]);
        return out + "END:VCARD";
    }
    if (mode == "email") return mailto(params["mail"], params["subject"], text);
    return text;
}

// Weights run 3, 1, 3 from the right, so leading zeros don't matter. 9638507 sums to 86 and gives
// 4; a sum ending in 0 gives 0 through the outer remainder.
int checkDigit(const std::vector<int>& digits) {
    int sum = 0;
    int weight = 3;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        sum += *it * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return (10 - sum % 10) % 10;
}

std::string eanPattern(const std::vector<int>& values, const std::string& kind) {
    std::vector<int> digits;
    for (int value : values)
        if (value >= 0 && value <= 9) digits.push_back(value);
    const std::size_t characters = values.size();
    const std::size_t n = kind == "ean8" ? 8 : kind == "upca" ? 12 : 13;
    // Values outside 0 to 9 were dropped above, so a shorter list means some character was no
    // digit.
    if (digits.size() != characters) throw ToolError::invalidInput("Digits only.");
    if (digits.size() == n - 1) {
        digits.push_back(checkDigit(digits));
    }
    if (digits.size() != n) {
        std::string upper;
        for (char c : kind) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        throw ToolError::invalidInput(upper + " needs " + std::to_string(n - 1) + " or " +
                                      std::to_string(n) + " digits.");
    }
    const std::vector<int> body(digits.begin(), digits.end() - 1);
    const int expected = checkDigit(body);
    if (digits.back() != expected)
        throw ToolError::invalidInput("Check digit should be " + std::to_string(expected) + ".");
    // UPC-A is drawn as an EAN-13 number starting with 0, whose parity row is all set A.
    if (kind == "upca") digits.insert(digits.begin(), 0);

    std::string bits = "101";
    if (digits.size() == 8) {
        for (int i = 0; i < 4; ++i) bits += setA(digits[i]);
        bits += "01010";
        for (int i = 4; i < 8; ++i) bits += setC(digits[i]);
    } else {
        // The first digit has no bars: the sets of the next six tell it. For 5, "LGGLLG" puts
        // digits 2, 3 and 6 in set B.
        const std::string parity = kParity[digits[0]];
        for (int k = 1; k <= 6; ++k)
            bits += parity[k - 1] == 'L' ? setA(digits[k]) : setB(digits[k]);
        bits += "01010";
        for (int k = 7; k <= 12; ++k) bits += setC(digits[k]);
    }
    // The total is 67 modules for EAN-8 and 95 otherwise, with the centre guard exactly in the
    // middle, where retailSymbol looks for it.
    return bits + "101";
}

}  // namespace quorvant::codes
