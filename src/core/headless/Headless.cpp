#include "core/headless/Headless.hpp"

#include <new>
#include <stdexcept>
#include <system_error>

#include "base/Hex.hpp"
#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/search/NearestName.hpp"
#include "core/tool/OutputNaming.hpp"
#include "core/util/Quote.hpp"
#include "core/util/Whitespace.hpp"
#include "platform/dirs/Dirs.hpp"

namespace quorvant::headless {

namespace fs = std::filesystem;

namespace {

// Handles "~" and "~/..." for arguments no shell has expanded, such as quoted ones or those from a
// link. A form like "~name/x" is left as an ordinary relative path.
Path expandTilde(const std::string& s) {
    if (s == "~") return dirs::home();
    if (s.rfind("~/", 0) == 0) return dirs::home() / s.substr(2);
    return Path(s);
}

// Percent-decoding; nothing when an escape is malformed or the result is not UTF-8.
std::optional<std::string> decodeUtf8Escapes(std::string_view s) {
    auto out = hex::percentDecode(s);
    // The check comes after decoding, because escapes written in plain ASCII can still produce
    // bytes that are not UTF-8.
    if (!out || !utf8::isValid(*out)) return std::nullopt;
    return out;
}

// A "file://" URL as a local path; nothing when it does not parse.
std::optional<Path> fileURLPath(const std::string& url) {
    std::string rest = url.substr(7);
    std::size_t slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string host = rest.substr(0, slash);
    // Only an empty host or "localhost" means this machine; a file on another host cannot be
    // opened as a local path.
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string path = rest.substr(slash);
    // Query and fragment are cut before decoding, so an escaped %3F or %23 stays part of the file
    // name.
    if (auto q = path.find_first_of("?#"); q != std::string::npos) path.erase(q);
    auto decoded = decodeUtf8Escapes(path);
    if (!decoded) return std::nullopt;
    return Path(*decoded);
}

// A file URL that cannot be read is not an error here: it falls through and is treated as a plain
// path.
Path fileArgument(const std::string& argument) {
    if (argument.rfind("file://", 0) == 0) {
        if (auto p = fileURLPath(argument)) return *p;
    }
    return pathArgument(argument, true);
}

// The short form shown in help: bounds for a number, ids joined by "|" for a choice, "0|1" for a
// toggle. Every other kind reads as "text".
std::string kindText(const ToolParameter& p) {
    return std::visit(
        [](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, ToolParameter::Number>) {
                return Params::format(k.min) + "\u2026" + Params::format(k.max);
            } else if constexpr (std::is_same_v<K, ToolParameter::Choice>) {
                std::vector<std::string> ids;
                for (const auto& o : k.options()) ids.push_back(o.id);
                return join(ids, "|");
            } else if constexpr (std::is_same_v<K, ToolParameter::Toggle>) {
                return "0|1";
            } else {
                return "text";
            }
        },
        p.kind);
}

}  // namespace

// main() compares against its own literals and not this set, so a new verb has to be added in both
// places.
const std::set<std::string>& verbs() {
    static const std::set<std::string> v = {"run", "list", "ls", "help", "-h", "--help"};
    return v;
}

const std::string& usage() {
    static const std::string text =
        "usage: quorvant run <tool>[.<mode>] [options] [files\u2026]\n"
        "       quorvant list [query]\n"
        "       quorvant help <tool>\n"
        "\n"
        "options:\n"
        "  -m, --mode <mode>       mode id (default: first mode)\n"
        "  -p, --param <k=v>       set a parameter, repeatable\n"
        "  -t, --text <text>       input text (default: stdin)\n"
        "  -o, --out <folder>      where to write files (default: next to input)\n"
        "\n"
        "examples:\n"
        "  xclip -selection clipboard -o | quorvant run case.camel\n"
        "  quorvant run imgconvert.png ~/Desktop/*.heic\n"
        "  quorvant run hash.sha256 -t \"hello\"\n"
        "  xdg-open \"quorvant://run?tool=json&mode=format&text=%7B%7D\"";
    return text;
}

// Relative paths are joined to the current folder. With `standardise`, "." and ".." are resolved
// in the text alone, without following symbolic links; otherwise the path keeps them as typed.
Path pathArgument(const std::string& argument, bool standardise) {
    Path p = expandTilde(argument);
    if (p.is_relative()) {
        // With an error code current_path() does not throw; if it fails it returns an empty path
        // and the argument stays relative.
        std::error_code ec;
        p = fs::current_path(ec) / p;
    }
    return standardise ? p.lexically_normal() : p;
}

// The tool must come first; after it, options and files may be mixed in any order. When an option
// or a parameter key is repeated, the last one wins, while files add up in the order given.
Request parseArguments(const std::vector<std::string>& args) {
    if (args.empty() || (!args[0].empty() && args[0][0] == '-')) {
        throw ToolError::invalidInput("Name a tool, e.g. `quorvant run case.camel`.");
    }
    // Everything but file names reaches tools as text: invalid bytes become U+FFFD. File names
    // stay as given, since a Linux file name need not be UTF-8.
    Request r = Request::fromCommand(utf8::repair(args[0]));
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // After "--" everything is a file, which is how a name that starts with a dash can be
            // passed.
            for (++i; i < args.size(); ++i) r.files.push_back(fileArgument(args[i]));
            break;
        }
        bool takesValue = a == "-m" || a == "--mode" || a == "-t" || a == "--text" || a == "-o" ||
                          a == "--out" || a == "-p" || a == "--param";
        if (takesValue) {
            // The next word is taken as the value whatever it looks like, so `-t -x` sets the text
            // "-x".
            if (i + 1 >= args.size()) throw ToolError::invalidInput(a + " needs a value.");
            const std::string& raw = args[++i];
            // An output folder is a path, so like the file names it keeps its original bytes.
            const std::string value = (a == "-o" || a == "--out") ? raw : utf8::repair(raw);
            if (a == "-m" || a == "--mode") {
                // Replaces a mode that came with the tool name, so `case.camel -m x` runs mode x.
                r.mode = value;
            } else if (a == "-t" || a == "--text") {
                r.text = value;
            } else if (a == "-o" || a == "--out") {
                r.outputDirectory = pathArgument(value, false);
            } else {
                std::size_t eq = value.find('=');
                // The split is at the first "=", so "a=b=c" sets a to "b=c", and "a=" sets an
                // empty value.
                if (eq == std::string::npos)
                    throw ToolError::invalidInput("Parameters look like key=value.");
                r.params[value.substr(0, eq)] = value.substr(eq + 1);
            }
            continue;
        }
        // A lone "-" is shorter than two characters and so counts as a file name.
        if (a.size() >= 2 && a[0] == '-')
            throw ToolError::invalidInput("Unknown option " +
                                          quote::oneLine(a, quote::kInputLimit) + ".");
        r.files.push_back(fileArgument(a));
    }
    return r;
}

std::optional<Request> parseURL(const std::string& url) {
    std::size_t colon = url.find(':');
    if (colon == std::string::npos || url.substr(0, colon) != "quorvant") return std::nullopt;
    // Characters a URL may not hold unescaped make it unreadable.
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
            c == '`' || c == '{' || c == '|' || c == '}') {
            return std::nullopt;
        }
    }
    std::string rest = url.substr(colon + 1);
    // The fragment goes first, because a "?" after "#" belongs to the fragment and does not start
    // a query.
    if (auto hash = rest.find('#'); hash != std::string::npos) rest.erase(hash);
    std::string query;
    bool hasQuery = false;
    if (auto q = rest.find('?'); q != std::string::npos) {
        query = rest.substr(q + 1);
        hasQuery = true;
        rest.erase(q);
    }
    std::string path = rest;
    // After "//" comes a host, which is skipped up to the next slash. Without "//", as in
    // quorvant:json, the whole rest is the path.
    if (rest.rfind("//", 0) == 0) {
        std::size_t slash = rest.find('/', 2);
        path = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    auto decodedPath = decodeUtf8Escapes(path);
    if (!decodedPath) return std::nullopt;

    Request r;
    // Slashes at both ends are trimmed; a path that is empty or holds nothing but slashes leaves
    // the request blank for the query to fill.
    std::size_t a = decodedPath->find_first_not_of('/');
    std::size_t b = decodedPath->find_last_not_of('/');
    if (a != std::string::npos) r = Request::fromCommand(decodedPath->substr(a, b - a + 1));

    if (hasQuery) {
        std::size_t pos = 0;
        while (pos <= query.size()) {
            std::size_t amp = query.find('&', pos);
            std::string item =
                query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
            // For the last item pos is set past the end of the query, which ends the loop.
            pos = amp == std::string::npos ? query.size() + 1 : amp + 1;
            std::size_t eq = item.find('=');
            // Name and value are decoded after the splits at "&" and "=", so an escaped %26 or %3D
            // inside a value does not divide it.
            auto name = decodeUtf8Escapes(item.substr(0, eq));
            auto value = eq == std::string::npos ? std::optional<std::string>("")
                                                 : decodeUtf8Escapes(item.substr(eq + 1));
            if (!name || !value) return std::nullopt;
            if (*name == "tool") {
                Request t = Request::fromCommand(*value);
                r.tool = t.tool;
                // A mode already set by the path or an earlier item is kept here, whereas
                // "command" replaces tool and mode together. A later "mode" item replaces either.
                if (!r.mode) r.mode = t.mode;
            } else if (*name == "command") {
                Request c = Request::fromCommand(*value);
                r.tool = c.tool;
                r.mode = c.mode;
            } else if (*name == "mode") {
                r.mode = *value;
            } else if (*name == "text" || *name == "input") {
                r.text = *value;
            } else if (*name == "file") {
                r.files.push_back(fileArgument(*value));
            } else if (*name == "out") {
                // Unlike the command line's --out, a relative folder is not joined to the current
                // one here.
                r.outputDirectory = expandTilde(*value);
            } else {
                r.params[*name] = *value;
            }
        }
    }
    // Everything else may be absent, but a link that names no tool is not a request.
    if (r.tool.empty()) return std::nullopt;
    return r;
}

// Text is returned as it is; an image is first written to a new file, and its path is returned.
// Taking the result by value lets the text be moved out without a copy.
std::string render(ToolResult result, const Tool& tool,
                   const std::optional<Path>& outputDirectory) {
    switch (result.kind()) {
        case ToolResult::Kind::text:
            return std::move(result).takeText();
        case ToolResult::Kind::image: {
            ToolContext context;
            context.outputDirectory = outputDirectory;
            Path folder = context.fallbackDirectory();
            // Only the fallback folder is created here, readable by everyone and writable by its
            // owner.
            if (!outputDirectory)
                dirs::ensureFolder(folder, fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
            // A reference into `result`, which lives to the end of the function, so the view
            // passed to writeNew() stays valid.
            const auto& png = result.image();
            Path written = OutputNaming::writeNew(
                folder / (tool.id() + ".png"), "quorvant", std::string("png"), folder,
                std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
            return written.string();
        }
        case ToolResult::Kind::files: {
            // A name a file brought along (a decrypted file's, an archive's) may hold line feeds
            // or escape sequences: each path shows as one line of plain text.
            std::vector<std::string> paths;
            for (const auto& f : result.files()) paths.push_back(quote::oneLine(f.string()));
            return join(paths, "\n");
        }
    }
    return {};
}

// Ids are fitted to 28 columns so that the titles line up; at most 1000 matches are asked for.
std::string list(const std::string& query) {
    std::vector<std::string> lines;
    for (const auto& c : ToolRegistry::search(query, 1000)) {
        std::string line = utf8::padOrCut(c.id(), 28) + " " + c.title();
        if (c.needsModel()) line += " (" + std::string(kNeedsModelNote) + ")";
        lines.push_back(std::move(line));
    }
    return join(lines, "\n");
}

std::optional<std::string> help(const std::string& toolOrCommand) {
    // A mode given along with the tool is accepted and ignored: the help covers all of the tool's
    // modes.
    const Tool* tool = ToolRegistry::tool(Request::fromCommand(toolOrCommand).tool);
    if (!tool) return std::nullopt;
    std::string text = tool->title() + " \u2014 " + tool->summary() + "\n\nmodes:";
    for (const auto& m : tool->modes()) {
        text += "\n  " + utf8::padOrCut(m.id, 22) + " " + m.title;
        if (m.needsModel) text += " (" + std::string(kNeedsModelNote) + ")";
    }
    auto parameters = tool->parameters();
    if (!parameters.empty()) {
        text += "\n\nparameters:";
        for (const auto& p : parameters) {
            text += "\n  " + utf8::padOrCut(p.id, 22) + " " + p.title + " [" + kindText(p) +
                    "] default: " + p.defaultValue;
        }
    }
    switch (tool->inputKind().kind) {
        case InputKind::Kind::none:
            text += "\n\ninput: none";
            break;
        case InputKind::Kind::files:
            text += "\n\ninput: files";
            break;
        case InputKind::Kind::text:
            text += "\n\ninput: text (stdin or --text)";
            break;
    }
    return text;
}

// Suggests a verb only for a word of 3 to 8 bytes that does not look like an option, link or path.
std::optional<std::string> misspeltVerb(const std::string& argument) {
    // Launch options, links and paths reach the desktop program as they are.
    if (argument.size() < 3 || argument.size() > 8 || argument[0] == '-' ||
        argument.find_first_of(":/.") != std::string::npos)
        return std::nullopt;
    std::error_code ec;
    // The name of an existing file is taken as meant, not as a slip. With the error code, a failed
    // lookup does not throw.
    if (fs::exists(argument, ec)) return std::nullopt;
    return nearestName(argument, {"run", "list", "help"});
}

// The result holds output, error text and exit code, in that order. The code is 64 when the
// command itself is not understood, 1 when a known command fails and 0 otherwise.
CommandLineResult main(const std::vector<std::string>& args, const StdinSupplier& stdinSupplier,
                       const StdinStream& stdinStream, std::stop_token stop, TextSink* resultSink) {
    try {
        if (args.empty()) return {"", usage(), 64};
        const std::string& verb = args[0];
        if (verb == "list" || verb == "ls") {
            // All words after the verb form one query, so `list image resize` needs no quotes.
            std::vector<std::string> rest(args.begin() + 1, args.end());
            return {list(join(rest, " ")), "", 0};
        }
        if (verb == "help" || verb == "-h" || verb == "--help") {
            if (args.size() < 2) return {usage(), "", 0};
            if (auto text = help(args[1])) return {std::move(*text), "", 0};
            return {"", "No tool " + quote::input(args[1]) + ".", 1};
        }
        if (verb != "run") {
            if (auto meant = misspeltVerb(verb)) {
                return {"",
                        quote::input(verb) + " isn\u2019t a command. Did you mean \u201cquorvant " +
                            *meant + "\u201d?",
                        64};
            }
            return {"", usage(), 64};
        }
        Request request = parseArguments(std::vector<std::string>(args.begin() + 1, args.end()));
        // The error lines keep a fixed order: ignored parts of the request, then notices, then the
        // prompt or the failures.
        std::vector<std::string> lines = ignoredParts(request);
        RunOptions options;
        options.stdinSupplier = stdinSupplier;
        options.stdinStream = stdinStream;
        options.stop = std::move(stop);
        options.resultSink = resultSink;
        RunResult r = run(request, options);
        CommandLineResult out;
        for (auto& notice : r.result.notices) lines.push_back(std::move(notice));
        if (r.result.isPrompt()) {
            // A prompt asks for what is missing; in a script it is a failure, not output.
            lines.push_back(r.result.text());
            out.code = 1;
        } else {
            // Files that failed while others were written: say which, and fail the command.
            for (auto& failure : r.result.failures) lines.push_back(std::move(failure));
            // Moving the strings out above leaves the number of entries unchanged, so the test
            // still holds. It has to come before the next line, which moves the whole result away.
            if (!r.result.failures.empty()) out.code = 1;
            out.out = render(std::move(r.result), *r.tool, request.outputDirectory);
        }
        for (const auto& line : lines) {
            if (!out.err.empty()) out.err += '\n';
            // Each message is held to one line of limited length, so a quoted input cannot spread
            // over the terminal or pass for another message.
            out.err += quote::oneLine(line, 1000);
        }
        return out;
    } catch (const std::exception& e) {
        // Standard exceptions from parsing, running or rendering end here, so a failure returns no
        // output, even if earlier notices had been collected.
        return {"", failureMessage(e), 1};
    }
}

}  // namespace quorvant::headless
