/*
 * Works out a new name for each given file and, in apply mode, renames the files on disk. newNames
 * puts the files in order, builds and checks the names and touches nothing; perform turns that
 * plan into preview text or into moves. The moves run in two passes, first all sources to
 * temporary names, then all of those to their targets, so one file may take a name another is
 * giving up. If a move fails, rollBack uses the same list of moves to restore the former names and
 * then throws.
 */
#include "tools/files/BatchRename.hpp"

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>
#include <set>

#include "base/Strings.hpp"
#include "base/Temporary.hpp"
#include "core/examples/PreviewText.hpp"
#include "core/guide/ParamTune.hpp"
#include "core/tool/OutputNaming.hpp"
#include "core/util/Quote.hpp"
#include "platform/regex/Regex.hpp"
#include "platform/unicode/Collation.hpp"
#include "platform/unicode/Unicode.hpp"
#include "tools/files/FileAccess.hpp"
#include "tools/text/CaseConversion.hpp"

namespace quorvant {

namespace {

namespace fs = std::filesystem;

std::string replaceAllText(std::string text, std::string_view find, std::string_view with) {
    // An empty search text would match at every position without moving `pos` on, so it means no
    // change.
    if (find.empty()) return text;
    std::string out;
    std::size_t pos = 0;
    for (;;) {
        std::size_t at = text.find(find, pos);
        if (at == std::string::npos) break;
        out.append(text, pos, at - pos).append(with);
        pos = at + find.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string localDay(double seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time that has no local calendar form gives an empty string, which then stands for {date}.
    if (!::localtime_r(&t, &local)) return {};
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The last path component split at its last dot; a leading dot alone, or a trailing one, makes
// no extension.
std::pair<std::string, std::string> splitName(const std::string& name) {
    // For example, "trip.tar.gz" gives "trip.tar" and "gz", while ".profile" and "notes." stay
    // whole with an empty extension.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return {name, ""};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

void checkName(const std::string& name) {
    if (name.empty())
        throw ToolError::invalidInput("A new name would be empty. Change the pattern.");
    if (name == "." || name == "..")
        throw ToolError::invalidInput("\u201c" + name +
                                      "\u201d can\u2019t be a file name. Change the pattern.");
    if (name.find('\0') != std::string::npos)
        throw ToolError::invalidInput("A new name would hold a NUL character. Change the pattern.");
    // The size counts UTF-8 bytes, not characters, and newNames calls this after adding the
    // extension, so the extension uses up part of the 255.
    if (name.size() > 255)
        throw ToolError::invalidInput(
            "A new name would be longer than 255 bytes. Shorten the pattern.");
}

Path standardised(const Path& p) {
    // Trailing slashes go first: "/trip/" would otherwise keep an empty last component, and its
    // parent path would be "/trip" itself instead of the folder above.
    std::string native = p.native();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    // The path is worked out from its text alone, so a symbolic link stays the link and isn't
    // replaced by what it points to.
    return fs::absolute(Path(native)).lexically_normal();
}

bool itemExists(const Path& p) {
    return files::itemStatus(p).exists;
}

// Fills the tokens with one made-up photo and uses only the pattern, start and digits; find,
// replace, case and order don't show in this sample.
std::string renamePreview(std::string_view mode, const Params& p) {
    using namespace preview;
    // The digits within their declared range.
    static const BatchRename tool;
    const long long digits = tool.clampedInteger(p, "pad");
    std::string name = p["pattern"];
    name = replaceAll(name, "{name}", "IMG_2041");
    name = replaceAll(name, "{n}", guidenum::zeroPadded(p.integer("start"), digits));
    name = replaceAll(name, "{date}", "2026-03-14");
    name = replaceAll(name, "{ext}", "jpg");
    name = replaceAll(name, "{parent}", "Trip");
    return "IMG_2041.jpg → " + name + ".jpg" +
           (mode == "preview" ? " (preview only, nothing renamed)" : "");
}

std::vector<ParamTuning> renameTuning() {
    using namespace tune;
    return {
        {{"start"},
         [](ParamTune& r) {
             r.noSlider().presets({{"0", 0}, {"1", 1}, {"100", 100}});
         }},
        {{"pad"},
         [](ParamTune& r) {
             // The bounds are copied into the caption's closure, so it holds no reference to `r`.
             const double lo = r.lo;
             const double hi = r.hi;
             r.caption([lo, hi](double x) -> R {
                 long long width = clampedInt(within(x, lo, hi), 0, 64);
                 return "Numbers look like " + guidenum::zeroPadded(1, width) + ", " +
                        guidenum::zeroPadded(2, width) + ", " + guidenum::zeroPadded(3, width) +
                        "…";
             });
         }},
    };
}

}  // namespace

BatchRename::BatchRename()
    : Tool({.id = BatchRename::kId,
            .title = "Batch rename",
            .symbol = "pencil",
            .category = ToolCategory::files,
            .summary = "Rename many files: find & replace, regex, numbering, case, date prefix. "
                       "Preview first, then apply.",
            .keywords = {"rename files", "bulk rename", "sequence", "numbering", "prefix", "suffix",
                         "regex rename"},
            .modes = {{"preview", "Preview"}, {"apply", "Rename"}},
            .parameters = {ToolParameter::text("find", "Find", "", "text or regex"),
                           ToolParameter::text("replace", "Replace with", ""),
                           ToolParameter::toggle("regex", "Regex", false),
                           ToolParameter::text("pattern", "Name pattern", "{name}",
                                               "{name} {n} {date} {ext} {parent}"),
                           ToolParameter::number("start", "Start number", 1, 0, 1'000'000, 1),
                           ToolParameter::number("pad", "Number digits", 2, 1, 8, 1),
                           ToolParameter::choice("case", "Case",
                                                 {{"keep", "Keep"},
                                                  {"lower", "lower"},
                                                  {"upper", "UPPER"},
                                                  {"title", "Title"},
                                                  {"kebab", "kebab-case"},
                                                  {"snake", "snake_case"}},
                                                 "keep"),
                           ToolParameter::choice("sort", "Order",
                                                 {{"name", "By name"},
                                                  {"date", "By date modified"},
                                                  {"given", "As dropped"}},
                                                 "name")},
            .inputKind = InputKind::files({FileType::item()}, true),
            .preview = renamePreview,
            .tuning = renameTuning()}) {}

// The order settled first decides which file gets which {n}. Each name then passes through find
// and replace, the tokens, the case change, the separator clean-up and the extension, in that
// order, before it is checked.
BatchRename::Plan BatchRename::newNames(const std::vector<Path>& given, const Params& params) {
    std::vector<Path> files = given;
    const std::string& sort = params["sort"];
    if (sort == "date") {
        std::vector<std::pair<double, Path>> dated;
        for (const Path& f : files) {
            const auto st = files::itemStatus(f);
            // A file without a modification time counts as older than all others and comes first.
            // The times are read once, before sorting, and equal ones keep the given order.
            dated.emplace_back(st.modified.value_or(-std::numeric_limits<double>::infinity()), f);
        }
        std::stable_sort(dated.begin(), dated.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (std::size_t i = 0; i < files.size(); ++i) files[i] = dated[i].second;
    } else if (sort != "given") {
        // Any order other than "date" and "given", an empty one included, sorts by name. Indices
        // are sorted instead of the files, so that names[i] keeps belonging to files[i].
        unicode::StandardCollator collator;
        std::vector<std::string> names;
        for (const Path& f : files) names.push_back(files::displayName(f));
        std::vector<std::size_t> order(files.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return collator.compare(names[a], names[b]) < 0;
        });
        std::vector<Path> sorted;
        for (std::size_t i : order) sorted.push_back(files[i]);
        files = std::move(sorted);
    }

    // Compiled once, ahead of the loop, so an invalid expression is refused before any name is
    // built. With an empty find text there is no expression, and the names go on unchanged.
    std::optional<regex::Regex> pattern;
    if (params.flag("regex") && !params["find"].empty()) pattern.emplace(params["find"]);

    const std::int64_t start = params.integer("start");
    // Padding past a file name's 255 bytes could only make a name the check below refuses.
    const std::int64_t pad = std::min<std::int64_t>(params.integer("pad"), 256);
    const std::string namePattern = params["pattern"].empty() ? "{name}" : params["pattern"];
    const std::string& caseChange = params["case"];
    // Read once, so a batch that runs past midnight still uses a single fallback date.
    const std::string today = localDay(static_cast<double>(std::time(nullptr)));

    Plan plan;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Path& file = files[i];
        const std::string current = files::displayName(file);
        std::string base = current, ext;
        // A folder keeps its whole name as the base, so "v1.2" isn't cut at the dot. For other
        // items, find and replace below sees only the part before the extension.
        if (!isDirectory(file)) std::tie(base, ext) = splitName(current);

        if (pattern) {
            base = pattern->replaceAll(base, params["replace"]);
        } else if (!params["find"].empty()) {
            base = replaceAllText(base, params["find"], params["replace"]);
        }

        const auto st = files::itemStatus(file);
        const std::string date = st.created ? localDay(*st.created) : today;
        // Tested by subtraction, because start + i itself could overflow: with the third file, i
        // is 2 and the start may be at most the largest 64-bit value less 2.
        if (start > std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(i))
            throw ToolError::invalidInput(
                "The start number is too large. Enter at most 1,000,000.");
        std::string number = std::to_string(start + static_cast<std::int64_t>(i));
        // From start 9 with two digits the numbers run 09, 10, 11; longer numbers are never cut.
        // The comparison also keeps the unsigned subtraction below from wrapping.
        if (pad > 0 && static_cast<std::int64_t>(unicode::scalarCount(number)) < pad)
            number.insert(0, static_cast<std::size_t>(pad) - number.size(), '0');

        std::string name = namePattern;
        name = replaceAllText(name, "{name}", base);
        name = replaceAllText(name, "{n}", number);
        name = replaceAllText(name, "{date}", date);
        name = replaceAllText(name, "{ext}", ext);
        name =
            replaceAllText(name, "{parent}", standardised(file).parent_path().filename().string());

        // The case change covers everything the pattern produced, literal text and tokens alike.
        // The file's own extension is added later and keeps its case: "IMG.JPG" in lower case
        // becomes "img.JPG".
        if (caseChange == "lower") {
            name = unicode::toLower(name);
        } else if (caseChange == "upper") {
            name = unicode::toUpper(name);
        } else if (caseChange == "title" || caseChange == "kebab" || caseChange == "snake") {
            name = convertCase(name, caseChange);
        }
        // perform joins the name to the file's folder, so a slash left in it would point into
        // another folder.
        name = replaceAllText(name, "/", "-");
        name = replaceAllText(name, ":", "-");
        if (!ext.empty()) name += "." + ext;
        checkName(name);
        plan.emplace_back(file, std::move(name));
    }

    // Names are compared in lower case and without their folders, so "A.txt" and "a.txt" count as
    // the same name, even in two different places.
    std::set<std::string> lowered;
    for (const auto& [file, name] : plan) {
        if (!lowered.insert(unicode::toLower(name)).second)
            throw ToolError::invalidInput(
                "Two files would get the same name. Add {n} to the pattern.");
    }
    return plan;
}

ToolResult BatchRename::perform(const ToolInput& input, const std::string& mode,
                                const Params& given, const ToolContext& context) const {
    // Declared ahead of the reference, which may point into it, so that it lives as long.
    Params storage;
    const Params& params = withDefaults(given, storage);
    const Plan plan = newNames(input.files(), params);

    // The preview shows the same plan that apply carries out, so errors from newNames appear here
    // too. Clashes with other items on disk are looked for only when applying.
    if (mode == "preview") {
        std::vector<std::string> lines;
        for (const auto& [file, name] : plan)
            lines.push_back(quote::oneLine(files::displayName(file)) + "  \u2192  " +
                            quote::oneLine(name));
        return ToolResult::makeText(join(lines, "\n"));
    }

    struct Move {
        Path from, temp, to;
    };
    std::vector<Move> moves;
    std::set<Path> planned;
    // Holds the former path of every file in the plan, including those whose name stays the same,
    // for the check of existing targets below.
    for (const auto& [file, name] : plan) planned.insert(standardised(file));
    for (const auto& [file, name] : plan) {
        if (name == files::displayName(file)) continue;
        const Path from = standardised(file);
        moves.push_back({from, {}, from.parent_path() / name});
    }

    // Everything is checked before the first move, so a refusal leaves every name as it was.
    for (const Move& m : moves) {
        for (const Move& folder : moves) {
            const Path& other = folder.from;
            if (other == m.from) continue;
            // Renaming a folder would make the stored paths of the files inside it stale. "/a/b"
            // relative to "/a" is "b", which is refused; "/c" relative to "/a" is "../c", which is
            // fine.
            auto rel = m.from.lexically_relative(other);
            if (!rel.empty() && *rel.begin() != ".." && rel != ".") {
                throw ToolError::invalidInput(
                    "\u201c" + m.from.filename().string() + "\u201d is inside \u201c" +
                    other.filename().string() +
                    "\u201d, which is renamed too. Rename them separately.");
            }
        }
        // An existing target is accepted when it is itself in the plan, as when a and b swap
        // names. It will be free by then: had its file kept the name, newNames would have found
        // two equal names.
        if (itemExists(m.to) && planned.count(m.to) == 0) {
            throw ToolError::invalidInput("\u201c" + m.to.filename().string() +
                                          "\u201d already exists. Nothing was renamed.");
        }
    }

    // Puts every file back under its former name; whatever cannot go back is named in the error.
    auto rollBack = [&](std::size_t tempCount, std::size_t doneCount, const ToolError& cause) {
        std::vector<std::string> stuck;
        // The first doneCount files hold final names, which may be the former names of others.
        // They go back to temporary names first, so that every former name is free before the
        // second loop fills it.
        for (std::size_t k = doneCount; k-- > 0;) {
            Path temp = temporary::holdingName(moves[k].to.parent_path());
            if (files::renameNoReplace(moves[k].to, temp) == 0) {
                moves[k].temp = temp;
            } else {
                // This file stays under its new name. Its empty `temp` makes the next loop pass
                // over it.
                stuck.push_back(moves[k].to.filename().string());
                moves[k].temp.clear();
            }
        }
        for (std::size_t k = tempCount; k-- > 0;) {
            if (moves[k].temp.empty()) continue;
            // A file that fails here is still under its temporary name, so that is the name
            // reported.
            if (files::renameNoReplace(moves[k].temp, moves[k].from) != 0)
                stuck.push_back(moves[k].temp.filename().string());
        }
        if (stuck.empty()) throw cause;
        throw ToolError::failed(std::string(cause.what()) +
                                " Not every file could get its name back: " + join(stuck, ", ") +
                                ".");
    };

    // Every source name is vacated before any target is taken; with a to b and b to c, a direct
    // first move would find b occupied. The temporary name lies in the same folder, so the rename
    // doesn't cross file systems.
    for (std::size_t k = 0; k < moves.size(); ++k) {
        Move& m = moves[k];
        m.temp = temporary::holdingName(m.from.parent_path());
        if (int err = files::renameNoReplace(m.from, m.temp); err != 0) {
            m.temp.clear();
            // Only the k moves before this one have temporary names, and none has reached its
            // target.
            rollBack(k, 0, files::failure("rename", m.from, err));
        }
    }
    for (std::size_t k = 0; k < moves.size(); ++k) {
        context.report(static_cast<double>(k) / static_cast<double>(moves.size()));
        if (int err = files::renameNoReplace(moves[k].temp, moves[k].to); err != 0) {
            // By now all files have left their former names and the first k have their new ones.
            // File k is still under its temporary name and goes back with the rest.
            rollBack(moves.size(), k, files::failure("rename", moves[k].from, err));
        }
    }
    // Only files whose name changed are returned; when none did, the list is empty and both loops
    // above are skipped.
    std::vector<Path> out;
    for (const Move& m : moves) out.push_back(m.to);
    return ToolResult::makeFiles(std::move(out));
}

}  // namespace quorvant
