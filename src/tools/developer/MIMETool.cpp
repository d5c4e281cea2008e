/*
 * Answers each line of the input with what the shared MIME database knows about it. run() trims
 * and lower-cases a line, typeFor() resolves it to one canonical type, either from a type name or
 * from an extension, and describe() lays out the names, extensions and description of that type.
 */
#include "tools/developer/MIMETool.hpp"

#include <optional>

#include "core/util/Whitespace.hpp"
#include "platform/filetypes/MimeDatabase.hpp"
#include "platform/unicode/Segments.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant {

namespace {

using filetypes::MimeDatabase;

ToolDeclaration makeDeclaration() {
    return {.id = MIMETool::kId,
            .title = "MIME types",
            .symbol = "doc.badge.gearshape",
            .category = ToolCategory::developer,
            .summary = "File extension ↔ MIME type, using the system type database.",
            .keywords = {"content type", "extension", "uti", "file type"},
            .modes = {{"lookup", "Look up"}},
            .sample = "webp"};
}

// Folders, mount-point contents and the like are registered but are not kinds of data.
bool isData(std::string_view type) {
    return !type.starts_with("inode/") && !type.starts_with("x-content/");
}

// A slash marks the query as a type name; anything else is taken as an extension. Both ways end in
// a canonical name that passed isData(), or in nothing.
std::optional<std::string> typeFor(const MimeDatabase& db, std::string_view query) {
    if (query.find('/') != std::string_view::npos) {
        // Aliases are resolved first, so that registration and kind are tested on the name that
        // will be shown.
        std::string type = db.canonical(query);
        if (db.isRegistered(type) && isData(type)) return type;
        return std::nullopt;
    }
    while (!query.empty() && query.front() == '.') query.remove_prefix(1);
    while (!query.empty() && query.back() == '.') query.remove_suffix(1);
    if (query.empty()) return std::nullopt;
    // An extension may belong to several types; the first in the database's order that is a kind
    // of data wins. Dots at either end are already gone, so ".webp" and "webp" ask the same.
    for (const auto& type : db.typesForExtension(query)) {
        std::string canonical = db.canonical(type);
        if (isData(canonical)) return canonical;
    }
    return std::nullopt;
}

std::string describe(const MimeDatabase& db, const std::string& query) {
    auto type = typeFor(db, query);
    if (!type) return query + "  →  unknown";

    std::string mimes = *type;
    for (const auto& alias : db.aliases(*type)) mimes += ", " + alias;
    std::string extensions;
    // Gives each extension its dot and puts spaces only between them, as in ".jpg .jpeg".
    for (const auto& ext : db.extensions(*type))
        extensions += (extensions.empty() ? "." : " .") + ext;
    std::string kind = db.comment(*type, MimeDatabase::userLanguages());
    // Linux has no uniform type identifiers: the canonical MIME name is the type's identity.
    return query + "\n  MIME        " + mimes + "\n  Extensions  " + extensions +
           "\n  UTI         " + *type + "\n  Kind        " + (kind.empty() ? "—" : kind);
}

}  // namespace

MIMETool::MIMETool() : TextTool(makeDeclaration()) {}

std::string MIMETool::run(const std::string& text, const std::string&, const Params&) const {
    const auto& db = MimeDatabase::shared();
    std::string out;
    for (auto line : unicode::splitLines(text)) {
        std::string_view trimmed = whitespace::trim(line);
        // A line of only spaces asks nothing; answering it as an unknown type would be noise.
        if (trimmed.empty()) continue;
        // describe() never returns an empty string, so a non-empty `out` means an answer came
        // before and needs a blank line after it.
        if (!out.empty()) out += "\n\n";
        out += describe(db, unicode::toLower(trimmed));
    }
    return out;
}

}  // namespace quorvant
