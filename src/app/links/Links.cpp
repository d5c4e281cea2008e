/*
 * Turns launch arguments, opened items and quorvant: links into calls on the sinks given at
 * construction, the one state kept here. Arguments are searched for flags first; what is left over
 * goes to openItems, which passes links to handleLink and collects files for one hand-off. A link
 * either names a window to show or is parsed into a request for runFromOutside. There needsTheUser
 * decides whether the request opens in the toolbox or goes straight to the runner.
 */
#include "app/links/Links.hpp"

#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>
#include <utility>

#include "app/links/LaunchOptions.hpp"
#include "app/links/LaunchWindows.hpp"
#include "app/links/RequestRunner.hpp"
#include "app/links/ToolboxOpener.hpp"
#include "app/palette/PaletteModel.hpp"
#include "core/catalog/ToolRegistry.hpp"
#include "core/headless/Headless.hpp"
#include "core/util/DestructiveModes.hpp"
#include "tools/clipboard/ClipboardHistoryTool.hpp"
#include "tools/files/BatchRename.hpp"

namespace quorvant::app {

namespace {

// Two dashes are needed: "-v" is no flag and can count as an operand or an opened item.
bool isFlag(const QString& argument) {
    return argument.startsWith(QStringLiteral("--"));
}

Path localPath(const QString& text) {
    return Path(text.toStdString());
}

// The scheme of an opened item in lower case; empty when it has none.
QString schemeOf(const QString& item) {
    const int colon = item.indexOf(u':');
    // Covers both no colon (-1) and a leading one (0). A path such as "/tmp/a:b" starts with no
    // letter, so it keeps an empty scheme and openItems still takes it as a file.
    if (colon <= 0 || !item.at(0).isLetter()) return {};
    for (int i = 1; i < colon; ++i) {
        const QChar c = item.at(i);
        if (!c.isLetterOrNumber() && c != u'+' && c != u'-' && c != u'.') return {};
    }
    return item.left(colon).toLower();
}

struct LinkParts {
    QString host;
    QString query;
    bool hasQuery = false;
};

// The host as written (QUrl would lower its case) and the raw query.
LinkParts partsOf(const QString& link) {
    LinkParts parts;
    QString rest = link.mid(link.indexOf(u':') + 1);
    // The fragment goes before the query is looked for, so a question mark behind the hash starts
    // no query.
    if (const int hash = rest.indexOf(u'#'); hash >= 0) rest.truncate(hash);
    if (const int q = rest.indexOf(u'?'); q >= 0) {
        parts.query = rest.mid(q + 1);
        parts.hasQuery = true;
        rest.truncate(q);
    }
    if (rest.startsWith(QStringLiteral("//"))) {
        const int slash = rest.indexOf(u'/', 2);
        // For "//scan/now" the slash is at 6, which gives 4 characters from index 2: "scan". With
        // no further slash the length -1 takes the rest.
        parts.host = rest.mid(2, slash < 0 ? -1 : slash - 2);
    }
    return parts;
}

// The value of the first query item with exactly this name.
std::optional<std::string> queryValue(const LinkParts& parts, const QString& name) {
    if (!parts.hasQuery) return std::nullopt;
    const QUrlQuery query(parts.query);
    // Percent escapes are decoded, but QUrlQuery leaves a plus sign as a plus. A name present
    // without a value gives an empty string, not nullopt.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == name) return value.toStdString();
    }
    return std::nullopt;
}

// The modes, beside the destructive ones, that no other program may have run unasked: they hand
// out what the person keeps in the program, or move the person's files.
constexpr std::pair<std::string_view, std::string_view> kKeptByThePerson[] = {
    // The clipboard history into the live clipboard, where any program may read it.
    {ClipboardHistoryTool::kId, "list"},
    // Every file given renamed where it is.
    {BatchRename::kId, "apply"},
};

// The first occurrence of a flag counts.
int flagAt(const QStringList& arguments, const QString& flag) {
    return static_cast<int>(arguments.indexOf(flag));
}

}  // namespace

Links::Links(LinkSinks sinks) : sinks_(std::move(sinks)) {}

bool Links::needsTheUser(const headless::Request& request, WayIn way) {
    // Comes before the tool lookup, so a link with files or an output folder needs the person even
    // when its tool is unknown.
    if (way == WayIn::link && (!request.files.empty() || request.outputDirectory)) return true;
    const Tool* tool = ToolRegistry::tool(request.tool);
    // An unknown tool has no mode to judge. The request counts as free to run and the runner has
    // to deal with it.
    if (!tool) return false;
    std::string mode;
    if (request.mode) {
        mode = *request.mode;
    } else if (const auto modes = tool->modes(); !modes.empty()) {
        // A request without a mode is judged by the tool's first one; otherwise a bare tool id
        // could reach a destructive or kept mode unasked.
        mode = modes.front().id;
    }
    if (isDestructiveMode(*tool, mode)) return true;
    return std::any_of(
        std::begin(kKeptByThePerson), std::end(kKeptByThePerson),
        [&](const auto& kept) { return kept.first == tool->id() && kept.second == mode; });
}

void Links::runFromOutside(headless::Request request, WayIn way) {
    if (needsTheUser(request, way)) {
        // The id is looked up again because needsTheUser can answer true for an unknown tool; the
        // toolbox then opens with none selected.
        const std::string tool = ToolRegistry::tool(request.tool) ? request.tool : std::string();
        sinks_.toolbox->open(tool, request.text, request.files);
        return;
    }
    // Written files are shown in the file manager and success is announced, since no window tells
    // the person what ran.
    sinks_.runner->run(std::move(request), true, false);
}

// Flags act in the order of the code below, not in the order given, and several may act in one
// call. Opened items come last.
void Links::handleArguments(const QStringList& arguments) {
    std::set<int> operands;
    if (const int at = flagAt(arguments, QStringLiteral("--drop")); at >= 0) {
        std::vector<Path> files;
        // Takes every argument up to the next flag: "--drop a b --palette" drops a and b. With
        // nothing behind the flag the drop list is shown empty.
        for (int i = at + 1; i < arguments.size() && !isFlag(arguments[i]); ++i) {
            files.push_back(localPath(arguments[i]));
        }
        sinks_.toolbox->showDrop(files);
    }
    if (const int at = flagAt(arguments, QStringLiteral("--tool")); at >= 0) {
        if (at + 1 < arguments.size()) {
            const std::string id = arguments[at + 1].toStdString();
            // An unknown id opens nothing, and the remaining flags are still handled.
            if (ToolRegistry::tool(id)) {
                std::string input;
                const int inputAt = flagAt(arguments, QStringLiteral("--input"));
                // The value is taken as it stands, even if it begins with two dashes. Without
                // "--input", or with nothing behind it, the clipboard's text is used.
                if (inputAt >= 0 && inputAt + 1 < arguments.size()) {
                    input = arguments[inputAt + 1].toStdString();
                } else {
                    input = sinks_.clipboard->text().toStdString();
                }
                sinks_.toolbox->open(id, input, {});
            }
        }
    }
    if (arguments.contains(QStringLiteral("--toolbox"))) sinks_.toolbox->show();
    if (arguments.contains(QStringLiteral("--palette"))) sinks_.showPalette();
    if (arguments.contains(QStringLiteral("--clipboard")) && sinks_.showClipboard)
        sinks_.showClipboard();
    if (arguments.contains(QStringLiteral("--scan")) && sinks_.showScanner) sinks_.showScanner();
    if (arguments.contains(QStringLiteral("--automation")) && sinks_.showAutomation)
        sinks_.showAutomation();
    if (arguments.contains(QStringLiteral("--permissions")) && sinks_.showPermissions)
        sinks_.showPermissions();
    for (const links::LaunchWindow& window : links::kLaunchWindows) {
        if (window.flag.empty()) continue;
        // The flag is a string_view, which need not end in a null character, so its length is
        // passed along.
        const int at = flagAt(arguments, QString::fromLatin1(window.flag.data(),
                                                             static_cast<int>(window.flag.size())));
        if (at < 0) continue;
        std::vector<Path> files;
        // One path at most belongs to a window flag; a flag in that place means the window opens
        // without files.
        if (at + 1 < arguments.size() && !isFlag(arguments[at + 1])) {
            files.push_back(localPath(arguments[at + 1]));
        }
        if (sinks_.openWindow) sinks_.openWindow(window.window, "", files);
    }

    // Everything that is neither an option nor an option's value is an opened item.
    std::vector<std::string> plain;
    plain.reserve(arguments.size());
    for (const QString& argument : arguments) plain.push_back(argument.toStdString());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // Operands are remembered by index, not by text, so the same word can be a flag's value in
        // one place and an opened item in another. If one operand follows index 0, index 1 is
        // marked, and the loop goes on at 2.
        const std::size_t taken = links::operandsAfter(plain, i);
        for (std::size_t k = 1; k <= taken; ++k) operands.insert(static_cast<int>(i + k));
        i += taken;
    }
    QStringList items;
    for (int i = 0; i < arguments.size(); ++i) {
        if (!operands.count(i) && !isFlag(arguments[i])) items << arguments[i];
    }
    if (!items.isEmpty()) openItems(items);
}

void Links::openItems(const QStringList& items) {
    // Files are collected over the whole loop and handed over in one call, so links among the
    // items take effect before the files do, whatever their order.
    std::vector<Path> files;
    for (const QString& item : items) {
        const QString scheme = schemeOf(item);
        if (scheme == QStringLiteral("quorvant")) {
            handleLink(item);
        } else if (scheme == QStringLiteral("file")) {
            const QUrl url(item);
            if (url.isLocalFile()) files.push_back(localPath(url.toLocalFile()));
        } else if (scheme.isEmpty() && item.startsWith(u'/')) {
            files.push_back(localPath(item));
        } else if ((scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) &&
                   sinks_.openWeb) {
            sinks_.openWeb(item);
        }
        // Other schemes are not ours.
    }
    if (!files.empty()) handOffFiles(files);
}

void Links::handleLink(const QString& link) {
    const LinkParts parts = partsOf(link);
    // The host is compared with its case as written. The window hosts are settled before parseURL
    // sees the link, so a tool with one of these names can't be reached by it.
    if (parts.host == QStringLiteral("open")) {
        std::string tool;
        if (const auto value = queryValue(parts, QStringLiteral("tool"))) {
            // fromCommand splits the mode off, so "tool.mode" and a bare id both select the tool.
            // An unknown id falls back to showing the toolbox.
            const auto id = headless::Request::fromCommand(*value).tool;
            if (ToolRegistry::tool(id)) tool = id;
        }
        if (tool.empty()) {
            sinks_.toolbox->show();
        } else {
            sinks_.toolbox->open(tool, queryValue(parts, QStringLiteral("text")), {});
        }
        return;
    }
    if (parts.host == QStringLiteral("palette")) {
        sinks_.showPalette();
        return;
    }
    if (parts.host == QStringLiteral("scan") && sinks_.showScanner) {
        sinks_.showScanner();
        return;
    }
    if (parts.host == QStringLiteral("automation")) {
        if (sinks_.showAutomation) sinks_.showAutomation();
        return;
    }
    // Without a scanner window (a test's sinks) the host still names no tool.
    if (parts.host == QStringLiteral("scan")) return;

    const auto request = headless::parseURL(link.toStdString());
    if (!request) {
        sinks_.toast(QStringLiteral("Unknown link: ") + link);
        return;
    }
    runFromOutside(std::move(*request), WayIn::link);
}

void Links::openInToolbox(const std::optional<std::string>& text,
                          const std::optional<std::vector<Path>>& files) {
    // Files win over text in choosing the way, though text goes along with them. An empty list
    // counts as no files.
    if (files && !files->empty()) {
        sinks_.toolbox->open("", text, *files);
    } else if (text) {
        // The text must be set before the palette shows; prepareText itself brings up no window.
        sinks_.toolbox->prepareText(*text);
        sinks_.showPalette();
    } else {
        sinks_.toolbox->show();
    }
}

void Links::handOffFiles(const std::vector<Path>& files) {
    sinks_.toolbox->showDrop(files);
}

}  // namespace quorvant::app
