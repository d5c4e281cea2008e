/*
 * Turns the bytes of a font file into one FaceInfo per readable face, and a FaceInfo into report
 * lines. FreeType opens each face and supplies names, weight class, glyph count and axes; HarfBuzz
 * then lists the layout features of that same face. Text from the font goes through utf8::repair
 * before it is stored, since the decoders can pass on broken sequences. The library handle must
 * outlive its faces, and the caller's bytes must outlive both, because FreeType reads from them in
 * place.
 */
#include "tools/extras/FontFaces.hpp"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "base/Strings.hpp"
#include "base/Utf8.hpp"
#include "platform/unicode/Unicode.hpp"

namespace quorvant::fontfaces {

namespace {

// A collection may claim any number of faces; past this many the rest are not read.
constexpr long kMaxFaces = 256;

// Owns the FreeType library; the handle is null when start-up failed, which faces() checks. A copy
// would release the same handle twice.
struct Library {
    FT_Library lib = nullptr;
    Library() {
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    }
    ~Library() {
        if (lib) FT_Done_FreeType(lib);
    }
};

// Owns one face, and stays null when opening failed, so the destructor has nothing to release
// then.
struct Face {
    FT_Face face = nullptr;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

// Decodes big-endian UTF-16, two bytes at a time; an odd last byte is dropped. A surrogate without
// its partner is passed on as it is, and callers repair the result.
std::string utf16be(const FT_Byte* s, FT_UInt length) {
    std::string out;
    for (FT_UInt i = 0; i + 1 < length; i += 2) {
        char32_t c = static_cast<char32_t>(s[i] << 8 | s[i + 1]);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < length) {
            const char32_t low = static_cast<char32_t>(s[i + 2] << 8 | s[i + 3]);
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600, and the extra step of two skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        unicode::appendUtf8(out, c);
    }
    return out;
}

// Mac Roman's upper half is read as Latin-1: the names it holds are ASCII in practice.
std::string latin1(const FT_Byte* s, FT_UInt length) {
    std::string out;
    for (FT_UInt i = 0; i < length; ++i) unicode::appendUtf8(out, s[i]);
    return out;
}

// The name with this id, preferring Windows Unicode in US English, then any Unicode record, then
// a Mac Roman one; empty when the font has none.
std::string name(FT_Face face, FT_UShort id) {
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    int bestRank = 0;
    std::string best;
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName n;
        if (FT_Get_Sfnt_Name(face, i, &n) != 0 || n.name_id != id) continue;
        // Records in other platforms or encodings keep rank 0 and so are never chosen.
        int rank = 0;
        std::string text;
        if (n.platform_id == TT_PLATFORM_MICROSOFT &&
            (n.encoding_id == TT_MS_ID_UNICODE_CS || n.encoding_id == TT_MS_ID_UCS_4)) {
            rank = n.language_id == TT_MS_LANGID_ENGLISH_UNITED_STATES ? 4 : 3;
            text = utf16be(n.string, n.string_len);
        } else if (n.platform_id == TT_PLATFORM_APPLE_UNICODE) {
            rank = 2;
            text = utf16be(n.string, n.string_len);
        } else if (n.platform_id == TT_PLATFORM_MACINTOSH && n.encoding_id == TT_MAC_ID_ROMAN) {
            rank = 1;
            text = latin1(n.string, n.string_len);
        }
        // Strictly greater, so the first of several records with equal rank wins.
        if (rank > bestRank) {
            bestRank = rank;
            best = std::move(text);
        }
    }
    return best;
}

// The typographic names come first because the older family and style names are often split
// differently: a semibold face may be called "X SemiBold" and "Regular" there, but "X" and
// "SemiBold" in the typographic pair.
std::string firstName(FT_Face face, FT_UShort preferred, FT_UShort fallback) {
    std::string n = name(face, preferred);
    return n.empty() ? name(face, fallback) : n;
}

// OpenType feature tags by the feature type the interface names them with.
const std::map<std::string, std::string>& featureTypes() {
    // Built on the first call and shared afterwards. Tags missing from the table are left out of
    // the report.
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        for (const char* tag : {"liga", "dlig", "hlig", "clig", "rlig"}) t[tag] = "Ligatures";
        for (const char* tag : {"calt", "swsh", "cswh"}) t[tag] = "Contextual Alternates";
        for (const char* tag : {"onum", "lnum"}) t[tag] = "Number Case";
        for (const char* tag : {"pnum", "tnum"}) t[tag] = "Number Spacing";
        for (const char* tag : {"frac", "afrc"}) t[tag] = "Fractions";
        for (const char* tag : {"sups", "subs", "sinf", "ordn"}) t[tag] = "Vertical Position";
        for (const char* tag : {"smcp", "pcap", "unic"}) t[tag] = "Lower Case";
        for (const char* tag : {"c2sc", "c2pc"}) t[tag] = "Upper Case";
        t["case"] = "Case-Sensitive Layout";
        t["salt"] = "Character Alternatives";
        t["zero"] = "Typographic Extras";
        t["ornm"] = "Ornament Sets";
        t["mgrk"] = "Mathematical Extras";
        t["ruby"] = "Ruby Kana";
        t["ital"] = "Italic CJK Roman";
        t["titl"] = "Style Options";
        t["kern"] = "Kerning";
        for (const char* tag : {"fwid", "hwid", "pwid", "twid", "qwid"}) t[tag] = "Text Spacing";
        for (int i = 1; i <= 20; ++i) {
            // Four characters and the terminator: "ss01" to "ss20" here, "cv01" to "cv99" below.
            char tag[5];
            std::snprintf(tag, sizeof tag, "ss%02d", i);
            t[tag] = "Stylistic Alternatives";
        }
        for (int i = 1; i <= 99; ++i) {
            char tag[5];
            std::snprintf(tag, sizeof tag, "cv%02d", i);
            t[tag] = "Character Variants";
        }
        return t;
    }();
    return table;
}

// Collects feature types from the substitution table and then the positioning table. Many tags
// share a type, so a type is added only the first time it appears: "liga" followed by "dlig"
// yields one "Ligatures".
std::vector<std::string> features(FT_Face face) {
    std::vector<std::string> out;
    // HarfBuzz takes its own reference to the FreeType face, given back by hb_face_destroy below.
    hb_face_t* hb = hb_ft_face_create_referenced(face);
    for (hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        // With no output array this call only returns the number of tags, which sizes the vector
        // for the second call.
        unsigned total = hb_ot_layout_table_get_feature_tags(hb, table, 0, nullptr, nullptr);
        // Bounds the allocation whatever number the font claims; tags past it are not looked at.
        total = std::min(total, 4096u);
        std::vector<hb_tag_t> tags(total);
        // In and out: the room available before the call, the number of tags written after it.
        unsigned count = total;
        hb_ot_layout_table_get_feature_tags(hb, table, 0, &count, tags.data());
        for (unsigned i = 0; i < count; ++i) {
            // hb_tag_to_string writes four characters and no terminator, so the zeroed fifth byte
            // ends the string.
            char text[5] = {};
            hb_tag_to_string(tags[i], text);
            const auto it = featureTypes().find(text);
            if (it == featureTypes().end()) continue;
            if (std::find(out.begin(), out.end(), it->second) == out.end())
                out.push_back(it->second);
        }
    }
    hb_face_destroy(hb);
    return out;
}

// Empty for a font without variation axes or when their description cannot be read. An axis with
// no name from either source is skipped, so positions here need not match the font's axis numbers.
std::vector<std::string> axes(FT_Library lib, FT_Face face) {
    std::vector<std::string> out;
    if (!FT_HAS_MULTIPLE_MASTERS(face)) return out;
    FT_MM_Var* mm = nullptr;
    if (FT_Get_MM_Var(face, &mm) != 0 || !mm) return out;
    for (FT_UInt i = 0; i < mm->num_axis; ++i) {
        // The axis's name record first (localised names live there), else FreeType's own.
        std::string n = name(face, static_cast<FT_UShort>(mm->axis[i].strid));
        if (n.empty() && mm->axis[i].name) n = mm->axis[i].name;
        if (!n.empty()) out.push_back(utf8::repair(n));
    }
    // FreeType allocated the description, so it is released through the same library.
    FT_Done_MM_Var(lib, mm);
    return out;
}

// Two decimals, never a negative zero. Adding 0.0 clears an exact −0.0, but a small negative still
// rounds to "-0.00": class 399 gives about −0.003, which the string comparison turns into "0.00".
std::string formatWeight(double w) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", w + 0.0);
    std::string s = text;
    if (s == "-0.00") s = "0.00";
    return s;
}

}  // namespace

// Interpolates linearly between the table's points and holds the end values outside 100 to 900.
// Class 500 lies halfway between 400 (0.0) and 600 (0.3) and gives 0.15; class 50 gives −0.8. The
// entries must stay in ascending order for the search to find the right segment.
double weightTrait(int weightClass) {
    static constexpr std::array<std::pair<int, double>, 5> table = {
        {{100, -0.8}, {400, 0.0}, {600, 0.3}, {700, 0.4}, {900, 0.62}}};
    if (weightClass <= table.front().first) return table.front().second;
    if (weightClass >= table.back().first) return table.back().second;
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (weightClass <= table[i].first) {
            const auto [x0, y0] = table[i - 1];
            const auto [x1, y1] = table[i];
            // The product is formed first and is a double, so the division is not an integer one.
            return y0 + (y1 - y0) * (weightClass - x0) / (x1 - x0);
        }
    }
    return 0;
}

std::vector<FaceInfo> faces(const std::string& bytes) {
    std::vector<FaceInfo> out;
    // Declared before the faces so that it is destroyed after them; releasing the library first
    // would leave their handles dangling.
    Library library;
    if (!library.lib) return out;
    const auto* data = reinterpret_cast<const FT_Byte*>(bytes.data());
    Face first;
    if (FT_New_Memory_Face(library.lib, data, static_cast<FT_Long>(bytes.size()), 0, &first.face) !=
        0)
        return out;
    // At least one face, since the first has already opened, and at most kMaxFaces.
    const long count = std::min<long>(std::max<long>(first.face->num_faces, 1), kMaxFaces);
    for (long index = 0; index < count; ++index) {
        // Closed at the end of each round, so no more than two faces are open at once. Index 0
        // reuses the face opened above.
        Face other;
        FT_Face face = first.face;
        if (index > 0) {
            // A face that fails to open is skipped and the rest are still read, so a position in
            // the result is not always the face's index in the collection.
            if (FT_New_Memory_Face(library.lib, data, static_cast<FT_Long>(bytes.size()), index,
                                   &other.face) != 0)
                continue;
            face = other.face;
        }
        FaceInfo info;
        info.family =
            utf8::repair(firstName(face, TT_NAME_ID_TYPOGRAPHIC_FAMILY, TT_NAME_ID_FONT_FAMILY));
        info.style = utf8::repair(
            firstName(face, TT_NAME_ID_TYPOGRAPHIC_SUBFAMILY, TT_NAME_ID_FONT_SUBFAMILY));
        // FreeType's own names serve fonts whose name table gives none, or that have no such
        // table.
        if (info.family.empty() && face->family_name) info.family = utf8::repair(face->family_name);
        if (info.style.empty() && face->style_name) info.style = utf8::repair(face->style_name);
        if (const char* ps = FT_Get_Postscript_Name(face)) info.postscript = utf8::repair(ps);
        info.version = utf8::repair(name(face, TT_NAME_ID_VERSION_STRING));
        info.fullName = utf8::repair(name(face, TT_NAME_ID_FULL_NAME));
        // Builds a missing full name from family and style, without a trailing space when there is
        // no style.
        if (info.fullName.empty())
            info.fullName = info.style.empty() ? info.family : info.family + " " + info.style;
        info.copyright = utf8::repair(name(face, TT_NAME_ID_COPYRIGHT));
        info.license = utf8::repair(name(face, TT_NAME_ID_LICENSE));
        // FreeType marks an absent OS/2 table with version 0xFFFF. The weight then stays 0, the
        // value of class 400.
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
            os2 && os2->version != 0xFFFF)
            info.weight = weightTrait(os2->usWeightClass);
        info.glyphs = face->num_glyphs;
        info.axes = axes(library.lib, face);
        info.features = features(face);
        out.push_back(std::move(info));
    }
    return out;
}

// The first six lines are present even when a value is empty; the later ones appear only when
// there is something to show.
std::string report(const FaceInfo& face) {
    std::vector<std::string> lines = {
        "Family     " + face.family,
        "Style      " + face.style,
        "PostScript " + face.postscript,
        "Version    " + face.version,
        "Weight     " + formatWeight(face.weight) + " (\u22121 thin \u2026 1 black)",
        "Glyphs     " + std::to_string(face.glyphs),
    };
    if (!face.copyright.empty()) lines.push_back("Copyright  " + face.copyright);
    if (!face.license.empty())
        lines.push_back("License    " + std::string(utf8::prefix(face.license, 200)));
    if (!face.axes.empty()) lines.push_back("Variable   " + join(face.axes, ", "));
    if (!face.features.empty()) {
        // At most twenty types are listed. The table in featureTypes() has exactly twenty distinct
        // names and features() gives each once, so this cuts nothing unless that table grows.
        std::vector<std::string> first(
            face.features.begin(), face.features.begin() + static_cast<long>(std::min<std::size_t>(
                                                               face.features.size(), 20)));
        lines.push_back("Features   " + join(first, ", "));
    }
    return join(lines, "\n");
}

}  // namespace quorvant::fontfaces
