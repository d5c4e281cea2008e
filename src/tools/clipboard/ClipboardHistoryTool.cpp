/*
 * Lists the copied entries of a ClipboardStore or clears them. perform() asks store_ for the store
 * on each run, then either clears the unpinned entries or has list() search and format them, with
 * oneLine() shortening each text. Both answers pass through withNotice(), which tells the user
 * when the history lives in memory only. A clear that fails leaves as a thrown ToolError instead.
 */
#include "tools/clipboard/ClipboardHistoryTool.hpp"

#include "platform/locale/DateFormat.hpp"
#include "platform/unicode/Segments.hpp"
#include "tools/clipboard/SharedClipboard.hpp"

namespace quorvant {

namespace {

constexpr const char* kMemoryOnly = "History is kept in memory only: no keyring is available.";

// The result with, beside it, the notice that nothing is saved when that is so.
ToolResult withNotice(std::string text, const ClipboardStore& store) {
    ToolResult result = ToolResult::makeText(std::move(text));
    if (store.memoryOnly()) result.notices.emplace_back(kMemoryOnly);
    return result;
}

// The text on one line, cut to its first 120 characters.
std::string oneLine(const std::string& text) {
    // Replacing only lengthens the text, so the first 120 characters come from the first 120.
    std::string line(unicode::firstGraphemes(text, 120));
    // The replacement is five bytes in UTF-8 (a space, three for the sign, a space), so stepping
    // by 5 lands just past it: in "a\nb" the break is at 1 and the search resumes at 6, on the
    // "b".
    for (std::size_t at = 0; (at = line.find('\n', at)) != std::string::npos; at += 5)
        line.replace(at, 1, " \u23CE ");
    // Each break turned one character into three, so 120 characters with one break have grown to
    // 122 and need this second cut.
    return std::string(unicode::firstGraphemes(line, 120));
}

}  // namespace

// Only the function is kept here. With the default, the shared store is neither created nor its
// keyring waited for until perform() first calls it.
ClipboardHistoryTool::ClipboardHistoryTool(std::function<ClipboardStore&()> store)
    : Tool({.id = ClipboardHistoryTool::kId,
            .title = "Clipboard history",
            .symbol = "doc.on.clipboard",
            .category = ToolCategory::mac,
            .summary = "Everything you copied, encrypted on this computer. Passwords from password "
                       "managers are skipped.",
            .keywords = {"clipboard manager", "paste history", "copied", "paste", "history"},
            .modes = {{"list", "Recent"}, {"clear", "Clear history"}},
            .parameters = {ToolParameter::text("filter", "Filter", "", "search",
                                               std::set<std::string>{"list"})},
            .inputKind = InputKind::none(),
            .actsOnComputer = true}),
      store_(store ? std::move(store) : std::function<ClipboardStore&()>(sharedClipboardStore)) {}

std::string ClipboardHistoryTool::list(const ClipboardStore& store, const std::string& filter,
                                       ClipboardStore::Clock::time_point now) {
    const auto found = store.search(filter);
    // A filter that matches no entry gets this answer too.
    if (found.empty()) return "Nothing yet. Copy something.";
    std::string out;
    // At most 100 entries are shown, in the order search() returned them.
    const std::size_t n = std::min<std::size_t>(found.size(), 100);
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = found[i];
        // The break goes before every entry but the first, so the text doesn't end in an empty
        // line.
        if (i > 0) out += '\n';
        if (e.pinned) out += "\U0001F4CC ";
        out += oneLine(e.text);
        out += "\n    ";
        out += DateFormat::relativeShort(
            std::chrono::duration<double>(e.date.time_since_epoch()).count(),
            std::chrono::duration<double>(now.time_since_epoch()).count());
        if (e.app) out += " \u00B7 " + *e.app;
    }
    return out;
}

ToolResult ClipboardHistoryTool::perform(const ToolInput&, const std::string& mode,
                                         const Params& params, const ToolContext&) const {
    ClipboardStore& store = store_();
    if (mode == "clear") {
        // Saying "cleared" while every entry is still on disk would be a lie.
        if (const std::error_code error = store.clear(/*keepPinned=*/true)) {
            throw ToolError::failed("Couldn\u2019t save the clipboard history: " + error.message() +
                                    ".");
        }
        return withNotice("History cleared (pinned items kept).", store);
    }
    // Every mode other than "clear" lists.
    return withNotice(list(store, params.string("filter"), ClipboardStore::Clock::now()), store);
}

}  // namespace quorvant
