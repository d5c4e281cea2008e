#include "core/json/Json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

namespace quorvant {

const Json* Json::find(std::string_view key) const {
    const Object* obj = object();
    if (!obj) return nullptr;
    for (const auto& [k, v] : *obj) {
        if (k == key) return &v;
    }
    return nullptr;
}

Json& Json::set(std::string key, Json value) {
    if (!isObject()) value_ = Object{};
    Object& obj = *object();
    for (auto& [k, v] : obj) {
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    }
    obj.emplace_back(std::move(key), std::move(value));
    return *this;
}

Json& Json::push(Json value) {
    if (!isArray()) value_ = Array{};
    array()->push_back(std::move(value));
    return *this;
}

// ---- reading ----

namespace {

class Reader {
  public:
    Reader(std::string_view text, std::size_t maxDepth) : s_(text), maxDepth_(maxDepth) {}

    std::optional<Json> document() {
        skipSpace();
        auto v = value(0);
        if (!v) return std::nullopt;
        skipSpace();
        if (pos_ != s_.size()) return fail("Unexpected text after the JSON value.");
        return v;
    }

    Json::ParseError error;

  private:
    std::nullopt_t fail(std::string message) {
        if (error.message.empty()) error = {std::move(message), pos_};
        return std::nullopt;
    }

    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    bool literal(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    std::optional<Json> value(std::size_t depth) {
        if (pos_ >= s_.size()) return fail("Unexpected end of the text.");
        switch (s_[pos_]) {
            case '{':
                return objectValue(depth + 1);
            case '[':
                return arrayValue(depth + 1);
            case '"': {
                auto str = stringValue();
                if (!str) return std::nullopt;
                return Json(std::move(*str));
            }
            case 't':
                if (literal("true")) return Json(true);
                break;
            case 'f':
                if (literal("false")) return Json(false);
                break;
            case 'n':
                if (literal("null")) return Json(nullptr);
                break;
            default:
                if (s_[pos_] == '-' || (s_[pos_] >= '0' && s_[pos_] <= '9')) return numberValue();
        }
        return fail("Unexpected character.");
    }

    std::optional<Json> objectValue(std::size_t depth) {
        if (depth > maxDepth_) return fail("The JSON is nested too deeply.");
        ++pos_;
        Json::Object members;
        std::unordered_map<std::string, std::size_t> index;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return Json(std::move(members));
        }
        for (;;) {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') return fail("Expected a key in quotes.");
            auto key = stringValue();
            if (!key) return std::nullopt;
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != ':')
                return fail("Expected a colon after the key.");
            ++pos_;
            skipSpace();
            auto v = value(depth);
            if (!v) return std::nullopt;
            // A repeated key keeps its first place and its last value.
            auto [it, fresh] = index.emplace(*key, members.size());
            if (fresh) {
                members.emplace_back(std::move(*key), std::move(*v));
            } else {
                members[it->second].second = std::move(*v);
            }
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == '}') {
                ++pos_;
                return Json(std::move(members));
            }
            return fail("Expected a comma or a closing brace.");
        }
    }

    std::optional<Json> arrayValue(std::size_t depth) {
        if (depth > maxDepth_) return fail("The JSON is nested too deeply.");
        ++pos_;
        Json::Array items;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return Json(std::move(items));
        }
        for (;;) {
            skipSpace();
            auto v = value(depth);
            if (!v) return std::nullopt;
            items.push_back(std::move(*v));
            skipSpace();
            if (pos_ < s_.size() && s_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < s_.size() && s_[pos_] == ']') {
                ++pos_;
                return Json(std::move(items));
            }
            return fail("Expected a comma or a closing bracket.");
        }
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    std::optional<Json> numberValue() {
        const std::size_t start = pos_;
        if (s_[pos_] == '-') ++pos_;
        if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("Invalid number.");
        if (s_[pos_] == '0') {
            ++pos_;
            if (pos_ < s_.size() && isDigit(s_[pos_])) return fail("Invalid number.");
        } else {
            while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
        }
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("Invalid number.");
            while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (pos_ >= s_.size() || !isDigit(s_[pos_])) return fail("Invalid number.");
            while (pos_ < s_.size() && isDigit(s_[pos_])) ++pos_;
        }
        double d = 0;
        auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, d);
        if (ec == std::errc::result_out_of_range) {
            // Underflow reads as zero; overflow has no double to stand for it.
            bool tiny = false;
            for (std::size_t i = start; i < pos_; ++i) {
                if (s_[i] == 'e' || s_[i] == 'E') tiny = s_[i + 1] == '-';
            }
            if (!tiny) return fail("Number out of range.");
            d = 0;
        } else if (ec != std::errc() || end != s_.data() + pos_) {
            return fail("Invalid number.");
        }
        return Json(d);
    }

    static void appendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    std::optional<std::uint32_t> hex4() {
        if (pos_ + 4 > s_.size()) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s_[pos_ + i];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return std::nullopt;
        }
        pos_ += 4;
        return v;
    }

    // Length of the valid UTF-8 sequence at pos_, or 0.
    std::size_t utf8Length() const {
        const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s_[pos_ + i]); };
        const auto cont = [&](std::size_t i) {
            return pos_ + i < s_.size() && (b(i) & 0xC0) == 0x80;
        };
        const unsigned char c = b(0);
        if (c < 0x80) return 1;
        if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
        if (c >= 0xE0 && c <= 0xEF) {
            if (!cont(1) || !cont(2)) return 0;
            if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
            if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
            return 3;
        }
        if (c >= 0xF0 && c <= 0xF4) {
            if (!cont(1) || !cont(2) || !cont(3)) return 0;
            if (c == 0xF0 && b(1) < 0x90) return 0;
            if (c == 0xF4 && b(1) >= 0x90) return 0;
            return 4;
        }
        return 0;
    }

    std::optional<std::string> stringValue() {
        ++pos_;  // opening quote
        std::string out;
        for (;;) {
            if (pos_ >= s_.size()) return fail("Unterminated string.");
            const char c = s_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) return fail("Control character in a string.");
            if (c == '\\') {
                ++pos_;
                if (pos_ >= s_.size()) return fail("Unterminated string.");
                const char e = s_[pos_++];
                switch (e) {
                    case '"':
                        out += '"';
                        break;
                    case '\\':
                        out += '\\';
                        break;
                    case '/':
                        out += '/';
                        break;
                    case 'b':
                        out += '\b';
                        break;
                    case 'f':
                        out += '\f';
                        break;
                    case 'n':
                        out += '\n';
                        break;
                    case 'r':
                        out += '\r';
                        break;
                    case 't':
                        out += '\t';
                        break;
                    case 'u': {
                        auto cp = hex4();
                        if (!cp) return fail("Invalid \\u escape.");
                        if (*cp >= 0xD800 && *cp <= 0xDBFF) {
                            if (!literal("\\u")) return fail("Unpaired surrogate.");
                            auto low = hex4();
                            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                                return fail("Unpaired surrogate.");
                            *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
                        } else if (*cp >= 0xDC00 && *cp <= 0xDFFF) {
                            return fail("Unpaired surrogate.");
                        }
                        appendUtf8(out, *cp);
                        break;
                    }
                    default:
                        return fail("Invalid escape.");
                }
                continue;
            }
            const std::size_t n = utf8Length();
            if (n == 0) return fail("Invalid UTF-8 in a string.");
            out.append(s_.substr(pos_, n));
            pos_ += n;
        }
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t maxDepth_;
};

// ---- writing ----

class Writer {
  public:
    explicit Writer(const Json::WriteOptions& o) : o_(o) {}

    bool write(const Json& v, std::size_t indent) {
        switch (v.type()) {
            case Json::Type::null:
                out += "null";
                return true;
            case Json::Type::boolean:
                out += *v.boolean() ? "true" : "false";
                return true;
            case Json::Type::number: {
                std::string n = jsonNumber(*v.number());
                if (n.empty()) return false;
                out += n;
                return true;
            }
            case Json::Type::string:
                string(*v.string());
                return true;
            case Json::Type::array:
                return array(*v.array(), indent);
            case Json::Type::object:
                return object(*v.object(), indent);
        }
        return false;
    }

    std::string out;

  private:
    void newline(std::size_t indent) {
        out += '\n';
        out.append(indent * 2, ' ');
    }

    void string(const std::string& s) {
        static constexpr char hex[] = "0123456789abcdef";
        out += '"';
        for (char c : s) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '/':
                    out += o_.escapeSlashes ? "\\/" : "/";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        out += "\\u00";
                        out += hex[(c >> 4) & 0xF];
                        out += hex[c & 0xF];
                    } else {
                        out += c;
                    }
            }
        }
        out += '"';
    }

    bool array(const Json::Array& items, std::size_t indent) {
        out += '[';
        if (items.empty()) {
            out += ']';
            return true;
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out += ',';
            if (o_.pretty) newline(indent + 1);
            if (!write(items[i], indent + 1)) return false;
        }
        if (o_.pretty) newline(indent);
        out += ']';
        return true;
    }

    bool object(const Json::Object& members, std::size_t indent) {
        out += '{';
        if (members.empty()) {
            out += '}';
            return true;
        }
        std::vector<const std::pair<std::string, Json>*> order;
        order.reserve(members.size());
        for (const auto& m : members) order.push_back(&m);
        if (o_.sortedKeys) {
            std::sort(order.begin(), order.end(),
                      [](auto* a, auto* b) { return a->first < b->first; });
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0) out += ',';
            if (o_.pretty) newline(indent + 1);
            string(order[i]->first);
            out += o_.pretty ? " : " : ":";
            if (!write(order[i]->second, indent + 1)) return false;
        }
        if (o_.pretty) newline(indent);
        out += '}';
        return true;
    }

    const Json::WriteOptions& o_;
};

}  // namespace

std::optional<Json> Json::parse(std::string_view text, ParseError* error, std::size_t maxDepth) {
    Reader reader(text, maxDepth);
    auto v = reader.document();
    if (!v && error) *error = reader.error;
    return v;
}

std::optional<std::string> Json::write(const WriteOptions& options) const {
    Writer writer(options);
    if (!writer.write(*this, 0)) return std::nullopt;
    return std::move(writer.out);
}

std::string jsonNumber(double x) {
    if (!std::isfinite(x)) return {};
    if (x == std::trunc(x) && std::fabs(x) < 9007199254740992.0) {
        return std::to_string(static_cast<long long>(x));
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    std::string text(buf, end);
    // Keep moderate magnitudes in plain decimal form even when an exponent would be shorter.
    const double mag = std::fabs(x);
    if (text.find('e') != std::string::npos && mag >= 1e-6 && mag < 1e21) {
        auto [fend, fec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
        if (fec == std::errc()) text.assign(buf, fend);
    }
    return text;
}

}  // namespace quorvant
