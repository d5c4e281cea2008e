// What each tool declares for its page (examples, hints, previews, parameter tuning), the output
// shapes and the program's own uses of a tool (src/app, src/core) name tools, modes and parameters
// by ids written as strings. A misspelt key is never an error, only an entry that silently never
// applies or a run that fails only when reached, so every key is checked against the
// declarations: a tool id must be one of the catalogue's, and a mode or parameter id of a built
// tool must be one it declares.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core/catalog/CatalogueOrder.hpp"
#include "core/catalog/ToolRegistry.hpp"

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
    checkSource("src/core/shape/OutputShape.cpp");
}

// The previews and tunings a tool declares are functions named after it (`<id>Preview`,
// `<id>Tuning`) in its family's folder; the modes they compare with and the parameters they read
// must be the tool's.
void checkDeclarationSource(const std::filesystem::path& file) {
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const auto toks = tokens(buffer.str());
    auto matching = [&](std::size_t open) {
        int depth = 0;
        const std::string o = toks[open].value, c = o == "(" ? ")" : "}";
        for (std::size_t k = open; k < toks.size(); ++k) {
            if (toks[k].value == o) ++depth;
            if (toks[k].value == c && --depth == 0) return k;
        }
        return toks.size();
    };
    for (std::size_t i = 0; i + 1 < toks.size(); ++i) {
        const Token& name = toks[i];
        if (name.kind != Token::word || toks[i + 1].value != "(") continue;
        std::string id;
        for (const char* suffix : {"Preview", "Tuning"}) {
            if (name.value.ends_with(suffix))
                id = name.value.substr(0, name.value.size() - std::strlen(suffix));
        }
        if (id.empty() || !isCatalogued(id)) continue;
        const std::size_t close = matching(i + 1);
        if (close + 1 >= toks.size() || toks[close + 1].value != "{") continue;  // a use
        const std::size_t end = matching(close + 1);
        for (std::size_t k = close + 1; k + 2 < end; ++k) {
            const std::string where = file.filename().string() + ":" + std::to_string(toks[k].line);
            const std::string& w = toks[k].value;
            if (toks[k].kind != Token::word) continue;
            if (w == "mode" && toks[k + 1].value == "==" && toks[k + 2].kind == Token::text)
                expectDeclared({id}, toks[k + 2].value, "mode", where, declaresMode);
            if (w == "p" && toks[k + 1].value == "[" && toks[k + 2].kind == Token::text)
                expectDeclared({id}, toks[k + 2].value, "parameter", where, declaresParameter);
            if (w == "p" && toks[k + 1].value == "." && k + 4 < end && toks[k + 3].value == "(" &&
                toks[k + 4].kind == Token::text)
                expectDeclared({id}, toks[k + 4].value, "parameter", where, declaresParameter);
            if (w == "bounded" && k + 4 < end && toks[k + 2].value == "p" &&
                toks[k + 4].kind == Token::text)
                expectDeclared({id}, toks[k + 4].value, "parameter", where, declaresParameter);
        }
        i = end;
    }
}

TEST(TableKeysTest, DeclaredPreviewsAndTuningsNameTheirToolsIds) {
    const std::filesystem::path root(QUORVANT_SOURCE_DIR);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "src/tools")) {
        if (entry.path().extension() != ".cpp") continue;
        checkDeclarationSource(entry.path());
        ++files;
    }
    EXPECT_GT(files, 50);
}

// A tool's class names its id once (`static constexpr char kId[]`); a class the catalogue does
// not list would be a tool no one can reach.
TEST(TableKeysTest, EveryToolAFamilyDeclaresIsCatalogued) {
    const std::filesystem::path root(QUORVANT_SOURCE_DIR);
    const std::regex declared(R"re(static\s+constexpr\s+char\s+kId\[\]\s*=\s*"([^"]*)")re");
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / "src/tools")) {
        if (entry.path().extension() != ".hpp") continue;
        std::ifstream in(entry.path());
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();
        for (std::sregex_iterator m(text.begin(), text.end(), declared), end; m != end; ++m) {
            const std::string id = (*m)[1];
            EXPECT_TRUE(isCatalogued(id)) << entry.path().filename().string() << ": \"" << id
                                          << "\" is not in src/catalog/Catalog.cpp";
            EXPECT_TRUE(ids.insert(id).second) << id << " is declared twice";
        }
    }
    EXPECT_EQ(ids.size(), catalogueOrder().size());
}

// The program's own code uses a few tools by id: a command written out ("img2pdf.fit", given to
// `fromCommand` or as a folder rule's command) or a request whose tool, mode and parameters are set
// one by one (`request.tool = "pdf2img"; request.mode = "png"; request.params = {{"dpi", …}}`).
// Each names a catalogued tool and, for a tool that is built, a mode and parameters it declares.
// Returns what is wrong, one line each, and counts the uses found.
std::vector<std::string> undeclaredUses(const std::string& source, const std::string& file,
                                        int& uses) {
    std::vector<std::string> problems;
    const auto toks = tokens(source);
    auto at = [&](std::size_t k) -> const Token& {
        static const Token none{Token::punct, "", 0};
        return k < toks.size() ? toks[k] : none;
    };
    auto where = [&](const Token& tok) { return file + ":" + std::to_string(tok.line); };
    // The tool of `id`, or nothing when it is not built yet; a problem when it is not catalogued.
    auto toolNamed = [&](const Token& tok, const std::string& id) -> const Tool* {
        ++uses;
        if (!isCatalogued(id)) {
            problems.push_back(where(tok) + ": \"" + id + "\" is not a tool id");
            return nullptr;
        }
        return ToolRegistry::tool(id);
    };
    auto checkMode = [&](const Tool* tool, const Token& tok, const std::string& mode) {
        if (tool && !tool->hasMode(mode))
            problems.push_back(where(tok) + ": mode \"" + mode + "\" is not declared by " +
                               tool->id());
    };
    auto checkParam = [&](const Tool* tool, const Token& tok) {
        if (tool && !declaresParameter(*tool, tok.value))
            problems.push_back(where(tok) + ": parameter \"" + tok.value +
                               "\" is not declared by " + tool->id());
    };
    auto checkCommand = [&](const Token& tok) {
        const auto dot = tok.value.find('.');
        const Tool* tool = toolNamed(tok, tok.value.substr(0, dot));
        if (dot != std::string::npos) checkMode(tool, tok, tok.value.substr(dot + 1));
    };
    for (std::size_t i = 0; i < toks.size(); ++i) {
        const Token& tok = toks[i];
        if (tok.kind != Token::word || at(i + 1).value != (tok.value == "tool" ? "=" : "("))
            continue;
        if (tok.value == "fromCommand" && at(i + 2).kind == Token::text) checkCommand(at(i + 2));
        if (tok.value == "FolderRule") {  // (folder, command, …)
            int depth = 0;
            for (std::size_t k = i + 1; k < toks.size(); ++k) {
                const std::string& v = toks[k].value;
                if (v == "(" || v == "{") ++depth;
                if ((v == ")" || v == "}") && --depth == 0) break;
                if (v == "," && depth == 1) {
                    if (at(k + 1).kind == Token::text &&
                        (at(k + 2).value == "," || at(k + 2).value == ")"))
                        checkCommand(at(k + 1));
                    break;
                }
            }
        }
        // `<request>.tool = "<id>"`, then the same request's mode and parameters up to the end of
        // the block it is set in.
        if (tok.value == "tool" && at(i - 1).value == "." && at(i + 2).kind == Token::text) {
            const std::string& request = at(i - 2).value;
            const Tool* tool = toolNamed(at(i + 2), at(i + 2).value);
            int depth = 0;
            for (std::size_t k = i + 3; k < toks.size() && depth >= 0; ++k) {
                if (toks[k].value == "{") ++depth;
                if (toks[k].value == "}") --depth;
                if (toks[k].value != request || at(k + 1).value != ".") continue;
                const std::string& member = at(k + 2).value;
                if (member == "mode" && at(k + 3).value == "=" && at(k + 4).kind == Token::text)
                    checkMode(tool, at(k + 4), at(k + 4).value);
                if (member == "params" && at(k + 3).value == "[" && at(k + 4).kind == Token::text)
                    checkParam(tool, at(k + 4));
                if (member == "params" && at(k + 3).value == "=" && at(k + 4).value == "{") {
                    // {{"key", value}, …}: the first text of each pair.
                    int inner = 0;
                    for (std::size_t m = k + 4; m < toks.size(); ++m) {
                        if (toks[m].value == "{" && ++inner == 2 && at(m + 1).kind == Token::text)
                            checkParam(tool, at(m + 1));
                        if (toks[m].value == "}" && --inner == 0) break;
                    }
                }
            }
        }
    }
    return problems;
}

std::string sourceText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TEST(TableKeysTest, TheProgramsOwnUsesOfToolsNameDeclaredIds) {
    const std::filesystem::path root(QUORVANT_SOURCE_DIR);
    int uses = 0;
    for (const char* folder : {"src/app", "src/core"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            const auto extension = entry.path().extension();
            if (extension != ".cpp" && extension != ".hpp") continue;
            const std::string file = entry.path().lexically_relative(root).string();
            for (const std::string& problem : undeclaredUses(sourceText(entry.path()), file, uses))
                ADD_FAILURE() << problem;
        }
    }
    // The PDF thumbnail's page renderer, the scanner's PDF and the folder rule a new folder gets:
    // finding fewer means the shapes above no longer match the program's code.
    EXPECT_GE(uses, 3);
}

// A misspelt tool, mode or parameter in any of the shapes the program uses is found.
TEST(TableKeysTest, AMisspeltIdInTheProgramsOwnUsesIsFound) {
    const struct {
        const char* source;
        const char* problem;  // none: nothing is wrong
    } cases[] = {
        {"auto r = headless::Request::fromCommand(\"img2pdf.fit\");", nullptr},
        {"auto r = headless::Request::fromCommand(\"img2pdf.fitt\");",
         "f.cpp:1: mode \"fitt\" is not declared by img2pdf"},
        {"auto r = headless::Request::fromCommand(\"img2pfd.fit\");",
         "f.cpp:1: \"img2pfd\" is not a tool id"},
        {"rules.push_back(FolderRule(chosen.toStdString(), \"imgconvert.png\"));", nullptr},
        {"rules.push_back(FolderRule(chosen.toStdString(), \"imgconvert.pgn\"));",
         "f.cpp:1: mode \"pgn\" is not declared by imgconvert"},
        {"void f() {\n  request.tool = \"pdf2img\";\n  request.mode = \"png\";\n"
         "  request.params = {{\"dpi\", std::to_string(dpi)}, {\"pages\", \"1\"}};\n}",
         nullptr},
        {"void f() {\n  request.tool = \"pdf2img\";\n  request.mode = \"pgn\";\n}",
         "f.cpp:3: mode \"pgn\" is not declared by pdf2img"},
        {"void f() {\n  request.tool = \"pdf2img\";\n"
         "  request.params = {{\"dpi\", std::to_string(dpi)}, {\"page\", \"1\"}};\n}",
         "f.cpp:3: parameter \"page\" is not declared by pdf2img"},
        {"void f() {\n  request.tool = \"pdf2img\";\n  request.params[\"dpj\"] = \"72\";\n}",
         "f.cpp:3: parameter \"dpj\" is not declared by pdf2img"},
        // Another request in a block of its own is not the first one's.
        {"void f() {\n  { a.tool = \"pdf2img\"; }\n  a.mode = \"zzz\";\n}", nullptr},
    };
    for (const auto& c : cases) {
        int uses = 0;
        const auto problems = undeclaredUses(c.source, "f.cpp", uses);
        EXPECT_EQ(uses, 1) << c.source;
        EXPECT_EQ(problems,
                  c.problem ? std::vector<std::string>{c.problem} : std::vector<std::string>{})
            << c.source;
    }
}

bool declaresNumber(const Tool& tool, const std::string& param) {
    for (const auto& p : tool.parameters()) {
        if (p.id == param) return p.numberKind() != nullptr;
    }
    return false;
}

// What a tool declares for its page names its own modes and parameters: an example, hint or set
// of example values for a mode it lacks, or a tuning for a parameter it lacks, would never show.
TEST(TableKeysTest, DeclaredExamplesHintsAndTuningsNameDeclaredIds) {
    int tuned = 0;
    for (const Tool* tool : ToolRegistry::tools()) {
        const std::string& id = tool->id();
        for (const ModeText& s : tool->modeSamples())
            EXPECT_TRUE(tool->hasMode(s.mode)) << id << ": example for mode " << s.mode;
        for (const ModeText& h : tool->hints())
            EXPECT_TRUE(tool->hasMode(h.mode)) << id << ": hint for mode " << h.mode;
        for (const SampleValues& v : tool->sampleValues()) {
            for (const auto& mode : v.modes)
                EXPECT_TRUE(tool->hasMode(mode)) << id << ": example values for mode " << mode;
            for (const auto& [param, value] : v.values)
                EXPECT_TRUE(declaresParameter(*tool, param)) << id << ": example value " << param;
        }
        for (const ParamTuning& t : tool->tuning()) {
            EXPECT_FALSE(t.params.empty()) << id;
            EXPECT_TRUE(t.apply) << id;
            for (const auto& param : t.params)
                EXPECT_TRUE(declaresNumber(*tool, param)) << id << ": tuning of " << param;
            ++tuned;
        }
    }
    EXPECT_GT(tuned, 0);
}

// A preview is the picture of what a file tool does: only tools that take files have one, and it
// says something in every mode the tool declares.
TEST(TableKeysTest, PreviewsBelongToFileToolsAndCoverEveryMode) {
    int previews = 0;
    for (const Tool* tool : ToolRegistry::tools()) {
        if (!tool->preview()) continue;
        ++previews;
        EXPECT_TRUE(tool->inputKind().isFiles()) << tool->id();
        const Params defaults = tool->defaultParams();
        for (const auto& mode : tool->modes())
            EXPECT_FALSE(tool->preview()(mode.id, defaults).empty())
                << tool->id() << "." << mode.id;
    }
    EXPECT_GT(previews, 0);
}

// The page's offers follow the input: a result picture or a size warning needs files, and
// "Generate new" is for tools that take no input.
TEST(TableKeysTest, PageFlagsFitTheInput) {
    int flagged = 0;
    for (const Tool* tool : ToolRegistry::tools()) {
        const bool files = tool->inputKind().isFiles();
        if (tool->previewsResult()) EXPECT_TRUE(files) << tool->id();
        if (tool->warnsWhenLarger()) EXPECT_TRUE(files) << tool->id();
        if (tool->generatesAgain())
            EXPECT_EQ(tool->inputKind().kind, InputKind::Kind::none) << tool->id();
        flagged += tool->previewsResult() + tool->warnsWhenLarger() + tool->generatesAgain() +
                   tool->keepsHistory();
    }
    EXPECT_GT(flagged, 0);
}

}  // namespace
