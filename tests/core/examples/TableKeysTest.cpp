// The per-tool tables (examples, hints, previews, parameter tuning, output shapes) are keyed by
// tool, mode and parameter ids written as strings. A misspelt key is never an error, only a
// table entry that silently never applies, so every key is checked against the declarations:
// a tool id must be one of the catalogue's 143, and a mode or parameter id of a built tool must
// be one it declares.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/catalog/CatalogueOrder.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/examples/ToolExamples.hpp"

using namespace quorvant;

namespace {

bool isCatalogued(const std::string& id) {
    const auto& order = catalogueOrder();
    return std::find(order.begin(), order.end(), id) != order.end();
}

bool declaresMode(const Tool& tool, const std::string& mode) {
    return tool.hasMode(mode);
}

bool declaresParameter(const Tool& tool, const std::string& param) {
    for (const auto& p : tool.parameters()) {
        if (p.id == param) return true;
    }
    return false;
}

// A key names a declared id when some tool of its context declares it. Contexts with a tool that
// is not built yet can't be checked.
template <typename Declares>
void expectDeclared(const std::set<std::string>& tools, const std::string& key, const char* what,
                    const std::string& where, Declares declares) {
    bool any = false;
    for (const auto& id : tools) {
        const Tool* tool = ToolRegistry::tool(id);
        if (!tool) return;
        any = any || declares(*tool, key);
    }
    if (tools.empty()) return;
    std::string names;
    for (const auto& id : tools) names += (names.empty() ? "" : ", ") + id;
    EXPECT_TRUE(any) << where << ": " << what << " \"" << key << "\" is not declared by " << names;
}

struct Token {
    enum Kind { word, text, punct } kind;
    std::string value;
    int line;
};

// Words, string literals and punctuation of a C++ source; comments dropped.
std::vector<Token> tokens(const std::string& src) {
    std::vector<Token> out;
    int line = 1;
    for (std::size_t i = 0; i < src.size();) {
        const char c = src[i];
        if (c == '\n') ++line;
        if (src.compare(i, 2, "//") == 0) {
            i = src.find('\n', i);
            if (i == std::string::npos) break;
            continue;
        }
        if (src.compare(i, 2, "/*") == 0) {
            const auto end = src.find("*/", i + 2);
            for (auto k = i; k < end && k < src.size(); ++k) line += src[k] == '\n';
            i = end == std::string::npos ? src.size() : end + 2;
            continue;
        }
        if (src.compare(i, 3, "R\"(") == 0) {  // raw strings hold no keys
            const auto end = src.find(")\"", i + 3);
            for (auto k = i; k < end && k < src.size(); ++k) line += src[k] == '\n';
            out.push_back({Token::text, "", line});
            i = end == std::string::npos ? src.size() : end + 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::string value;
            std::size_t k = i + 1;
            for (; k < src.size() && src[k] != c; ++k) {
                if (src[k] == '\\') ++k;
                if (k < src.size()) value += src[k];
            }
            if (c == '"') out.push_back({Token::text, value, line});
            i = k + 1;
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t k = i;
            while (k < src.size() &&
                   (std::isalnum(static_cast<unsigned char>(src[k])) || src[k] == '_'))
                ++k;
            out.push_back({Token::word, src.substr(i, k - i), line});
            i = k;
            continue;
        }
        if (src.compare(i, 2, "==") == 0) {
            out.push_back({Token::punct, "==", line});
            i += 2;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) out.push_back({Token::punct, {c}, line});
        ++i;
    }
    return out;
}

enum class Role { none, tool, mode, param };

Role roleOf(const std::string& name) {
    if (name == "t" || name == "tool") return Role::tool;
    if (name == "mode") return Role::mode;
    if (name == "p" || name == "param") return Role::param;
    return Role::none;
}

// Walks a source whose branches compare `tool`/`t`, `mode` and `p`/`param` with string literals,
// knowing which tools each branch is about: those of its own condition, else those of the block
// it stands in.
void checkSource(const std::string& file) {
    std::ifstream in(std::string(QUORVANT_SOURCE_DIR) + "/" + file);
    ASSERT_TRUE(in) << file;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto toks = tokens(buffer.str());

    std::vector<std::pair<int, std::set<std::string>>> blocks;  // depth, tools
    std::set<std::string> pending;                              // tools of the statement being read
    int depth = 0;
    std::size_t conditionEnd = 0;  // tools seen before this index belong to the condition
    auto context = [&]() -> std::set<std::string> {
        if (!pending.empty()) return pending;
        return blocks.empty() ? std::set<std::string>{} : blocks.back().second;
    };
    std::vector<std::pair<Role, Token>> keys;  // of the condition being read

    auto flushKeys = [&]() {
        for (const auto& [role, tok] : keys) {
            const std::string where = file + ":" + std::to_string(tok.line);
            if (role == Role::mode)
                expectDeclared(context(), tok.value, "mode", where, declaresMode);
            if (role == Role::param)
                expectDeclared(context(), tok.value, "parameter", where, declaresParameter);
        }
        keys.clear();
    };

    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Token& tok = toks[i];
        if (tok.kind == Token::word && tok.value == "if" && i + 1 < toks.size() &&
            toks[i + 1].value == "(") {
            // The condition: up to the matching parenthesis.
            int parens = 0;
            std::size_t k = i + 1;
            for (; k < toks.size(); ++k) {
                if (toks[k].value == "(") ++parens;
                if (toks[k].value == ")" && --parens == 0) break;
            }
            std::set<std::string> tools;
            for (std::size_t j = i + 2; j < k; ++j) {
                if (toks[j].kind == Token::word && roleOf(toks[j].value) == Role::tool &&
                    j + 2 < k && toks[j + 1].value == "==" && toks[j + 2].kind == Token::text)
                    tools.insert(toks[j + 2].value);
                if ((toks[j].value == "among" || toks[j].value == "isOneOf") && j + 3 < k &&
                    roleOf(toks[j + 2].value) == Role::tool) {
                    for (std::size_t m = j + 3; m < k && toks[m].value != "}"; ++m)
                        if (toks[m].kind == Token::text) tools.insert(toks[m].value);
                }
            }
            for (const auto& id : tools)
                EXPECT_TRUE(isCatalogued(id))
                    << file << ":" << tok.line << ": \"" << id << "\" is not a tool id";
            if (!tools.empty()) pending = tools;
            conditionEnd = k;
            continue;
        }
        if (tok.kind == Token::word && i + 2 < toks.size() && toks[i + 1].value == "==" &&
            toks[i + 2].kind == Token::text) {
            const Role role = roleOf(tok.value);
            if (role == Role::mode || role == Role::param) keys.push_back({role, toks[i + 2]});
        }
        if ((tok.value == "among" || tok.value == "isOneOf") && i + 2 < toks.size()) {
            const Role role = roleOf(toks[i + 2].value);
            if (role == Role::mode || role == Role::param) {
                for (std::size_t m = i + 3; m < toks.size() && toks[m].value != "}"; ++m)
                    if (toks[m].kind == Token::text) keys.push_back({role, toks[m]});
            }
        }
        if (i == conditionEnd) flushKeys();  // keys of a condition are judged by its tools
        if (tok.value == "{") {
            flushKeys();
            ++depth;
            if (!pending.empty()) blocks.push_back({depth, pending});
            pending.clear();
        } else if (tok.value == "}") {
            flushKeys();
            while (!blocks.empty() && blocks.back().first == depth) blocks.pop_back();
            --depth;
        } else if (tok.value == ";") {
            flushKeys();
            pending.clear();
        }
    }
}

TEST(TableKeysTest, BranchesOfThePerToolTablesNameDeclaredIds) {
    for (const char* file :
         {"src/core/examples/ToolExamples.cpp", "src/core/examples/FilePreviews.cpp",
          "src/core/guide/ParamTuning.cpp", "src/core/shape/OutputShape.cpp"})
        checkSource(file);
}

TEST(TableKeysTest, ExampleAndHintTablesNameDeclaredIds) {
    for (const auto& key : ToolExamples::tableKeys()) {
        const auto dot = key.find('.');
        const std::string tool = key.substr(0, dot);
        ASSERT_TRUE(isCatalogued(tool)) << key;
        if (dot != std::string::npos)
            expectDeclared({tool}, key.substr(dot + 1), "mode", key, declaresMode);
    }
}

TEST(TableKeysTest, ExampleParametersAreDeclared) {
    for (const Tool* tool : ToolRegistry::tools()) {
        for (const auto& mode : tool->modes()) {
            for (const auto& [param, value] : ToolExamples::sampleParams(tool->id(), mode.id))
                EXPECT_TRUE(declaresParameter(*tool, param)) << tool->id() << "." << param;
        }
    }
}

}  // namespace
