// The one-line example of what a file tool will do with the current mode and parameter values.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "core/examples/ToolExamples.hpp"
#include "core/guide/GuideNumbers.hpp"
#include "core/guide/ParamGuide.hpp"

namespace quorvant {

namespace {

using Word = std::pair<std::string_view, std::string_view>;

// Changes ASCII letters only and leaves other bytes alone, so multi-byte UTF-8 characters pass
// through intact: "png" becomes "PNG".
std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Replaces from left to right on its own copy of the text. `from` must not be empty: an empty one
// matches at every position, including the end, and the loop would never finish. The callers here
// pass fixed, non-empty placeholders.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = s.find(from, at)) != std::string::npos) {
        s.replace(at, from.size(), to);
        // Continues after the inserted text, so a replacement that contains `from` isn't replaced
        // again.
        at += to.size();
    }
    return s;
}

// The word for a mode from a fixed list, else the mode id itself.
std::string wordFor(std::string_view mode, std::initializer_list<Word> words) {
    for (const auto& [m, w] : words) {
        if (m == mode) return std::string(w);
    }
    return std::string(mode);
}

std::string fmt(double v) {
    return ParamGuide::fmt(v, 2);
}

// A whole-number parameter limited to its declared bounds before it is multiplied or used as a
// padding width.
long long bounded(const Params& params, const std::string& id, long long lo, long long hi) {
    // std::clamp requires lo <= hi, which the fixed bounds at the call sites keep.
    return std::clamp<long long>(params.integer(id), lo, hi);
}

// Accepts a mode only if the whole of it is a number: "4" and "+4" give 4, "-4" gives -4, while
// "", "+" and "4x" give nothing. A number too large for long long gives nothing as well, since
// from_chars then reports an error. The caller chooses the fallback.
std::optional<long long> wholeModeNumber(std::string_view mode) {
    std::string_view digits = mode;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-'))
        digits.remove_prefix(1);
    // An empty mode has to leave here, because mode.front() below needs at least one character. It
    // also rejects a second sign, as in "+-4", which would otherwise be read as -4 once the plus
    // is skipped.
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    long long value = 0;
    // from_chars reads a leading minus but not a leading plus, so the plus is stepped over.
    const char* begin = mode.data() + (mode.front() == '+' ? 1 : 0);
    auto [end, error] = std::from_chars(begin, mode.data() + mode.size(), value);
    if (error != std::errc() || end != mode.data() + mode.size()) return std::nullopt;
    return value;
}

// Returns the line for an image tool, or nullopt for a tool id it doesn't know, which tells
// files() to ask the next group. Within a tool, specific modes are tested first and the last
// return serves the remaining ones, so a new mode needs its own test above that return or it gets
// the general text.
std::optional<std::string> imageLine(std::string_view tool, std::string_view mode,
                                     const Params& p) {
    const std::string m(mode);
    if (tool == "imgconvert") return "IMG_2041.heic → IMG_2041-converted." + m;
    if (tool == "imgresize") {
        if (mode == "fit") {
            // The sample photo is 4:3, so its height is three quarters of the long side: a limit
            // of 1600 gives photo-1600x1200.jpg. The bounds keep side * 3 within range.
            long long side = bounded(p, "max", 1, 20000);
            return "photo.jpg (4032 × 3024) → photo-" + std::to_string(side) + "x" +
                   std::to_string(side * 3 / 4) + ".jpg";
        }
        if (mode == "percent") {
            double pct = p.number("pct");
            // NaN is tested first because std::clamp would hand it back unchanged, its comparisons
            // all being false. Other values end up between 1 and 1000; 50 scales 4032 × 3024 to
            // 2016 × 1512.
            pct = std::isnan(pct) ? 1 : std::clamp(pct, 1.0, 1000.0);
            return "photo.jpg (4032 × 3024) → photo-" + guidenum::intText(4032 * pct / 100) + "x" +
                   guidenum::intText(3024 * pct / 100) + ".jpg";
        }
        // Width and height are printed as they were read. No arithmetic is done on them, so they
        // need no bounds here.
        return "photo.jpg → photo-" + std::to_string(p.integer("w")) + "x" +
               std::to_string(p.integer("h")) + ".jpg";
    }
    if (tool == "imgcompress") return "photo.png (6.2 MB) → photo-compressed." + m + " (≈ 0.9 MB)";
    if (tool == "imgtransform") return "logo.png → logo-" + m + ".png";
    if (tool == "imgfilter") return "portrait.jpg → portrait-" + m + ".jpg";
    if (tool == "imgmeta") {
        if (mode == "strip") return "IMG_2041.jpg → IMG_2041-clean.jpg (no GPS, camera or date)";
        return "IMG_2041.jpg → camera, lens, date, GPS and size, as text";
    }
    if (tool == "watermark") return "photo.jpg → photo-watermarked.jpg";
    if (tool == "imgcombine") {
        if (mode == "gif") return "frame1.png, frame2.png, frame3.png → frame1-animated.gif";
        if (mode == "sprite") return "icon1.png … icon9.png → icon1-sprite.png + CSS";
        if (mode == "grid")
            return "a.png + b.png + c.png → a-grid.png (" + std::to_string(p.integer("cols")) +
                   " columns)";
        return "a.png + b.png + c.png → a-stitched.png";
    }
    if (tool == "imgsplit") {
        if (mode == "frames") return "loading.gif → loading-frames/ (one PNG per frame)";
        // Both counts are limited before the product is formed, so it is at most 400. Three rows
        // and four columns read "3 × 4 = 12 tiles".
        long long rows = bounded(p, "rows", 1, 20);
        long long cols = bounded(p, "cols", 1, 20);
        return "banner.png → banner-tiles/ (" + std::to_string(rows) + " × " +
               std::to_string(cols) + " = " + std::to_string(rows * cols) + " tiles)";
    }
    if (tool == "icons") {
        if (mode == "icns") return "logo.png (1024 px) → logo-icon.icns";
        if (mode == "appiconset") return "logo.png → logo-AppIcon.appiconset (every Xcode size)";
        return "logo.png → logo-favicons/ (favicon.ico, 16–512 px PNGs, HTML snippet)";
    }
    if (tool == "imginspect") {
        if (mode == "palette") return "sunset.jpg → #F97316  #FDBA74  #1E293B …";
        if (mode == "base64") return "icon.png → data:image/png;base64,iVBORw0KGgo…";
        if (mode == "ascii")
            return "cat.jpg → text art, " + std::to_string(p.integer("width")) + " characters wide";
        return "photo.jpg → size, color space, DPI, alpha, file size";
    }
    if (tool == "imgcompare")
        return "before.png + after.png → before-diff-4.2.png (4.2% of pixels changed, highlighted)";
    if (tool == "svg") {
        if (mode == "png")
            return "logo.svg → logo-" + std::to_string(p.integer("width")) + "px.png";
        if (mode == "datauri") return "icon.svg → data:image/svg+xml,…";
        return "logo.svg (14 KB) → logo-min.svg (≈ 6 KB)";
    }
    if (tool == "upscale") {
        // The mode id is the scale factor. Mode "4" turns 400 × 300 into 1600 × 1200, and a mode
        // that isn't a whole number is shown with the size for factor 2.
        long long factor = wholeModeNumber(mode).value_or(2);
        long long w = 0, h = 0;
        // The factor comes from text and may be anything that fits long long, so the products are
        // checked; signed overflow would be undefined behaviour. If either overflows, both sides
        // are set again, so that width and height stay a matching pair.
        if (__builtin_mul_overflow(400LL, factor, &w) ||
            __builtin_mul_overflow(300LL, factor, &h)) {
            factor = 2;
            w = 800;
            h = 600;
        }
        return "small.png (400 × 300) → small-" + m + "x.png (" + std::to_string(w) + " × " +
               std::to_string(h) + ")";
    }
    if (tool == "erase") return "photo.png → photo-erased.png (area filled from surroundings)";
    if (tool == "vision") {
        // The word is the file name's suffix, which differs from the mode id for most of these
        // modes: "removebg" gives portrait-cutout.png. A mode not listed is used as its own
        // suffix.
        std::string word = wordFor(mode, {{"removebg", "cutout"},
                                          {"replacebg", "newbg"},
                                          {"sticker", "sticker"},
                                          {"blurfaces", "blurred"},
                                          {"pixelfaces", "pixelated"},
                                          {"subjectcrop", "subject"}});
        bool transparent = mode == "removebg" || mode == "sticker";
        return "portrait.jpg → portrait-" + word + ".png" +
               (transparent ? " (transparent background)" : "");
    }
    if (tool == "analyze") {
        // Modes are matched one by one, and one outside these four adds nothing after the arrow.
        std::string rest = mode == "codes"     ? "QR and barcode contents"
                           : mode == "tags"    ? "beach, sunset, people…"
                           : mode == "faces"   ? "2 faces with positions"
                           : mode == "horizon" ? "tilted 2.3° — straighten by −2.3°"
                                               : "";
        return "photo.jpg → " + rest;
    }
    if (tool == "ocr")
        return std::string("receipt.jpg → “TOTAL  $42.10 …” as ") +
               (mode == "table" ? "tab-separated table" : "text");
    return std::nullopt;
}

// Same contract as imageLine: nullopt means that the tool isn't one of these, and a line is
// returned for each tool that is, whatever its mode.
std::optional<std::string> pdfLine(std::string_view tool, std::string_view mode, const Params& p) {
    const std::string m(mode);
    if (tool == "pdfmerge") return "intro.pdf + chapter.pdf + scan.jpg → intro-merged.pdf";
    if (tool == "pdfpages") {
        if (mode == "split") return "report.pdf (10 pages) → report-split/ (one PDF per part)";
        if (mode == "interleave")
            return "fronts.pdf + backs.pdf → fronts-interleaved.pdf (1, 2, 3…)";
        return "report.pdf → report-" +
               wordFor(mode, {{"extract", "extracted"},
                              {"delete", "trimmed"},
                              {"reorder", "reordered"},
                              {"rotate", "rotated"},
                              {"reverse", "reversed"},
                              {"duplicate", "duplicated"}}) +
               ".pdf";
    }
    if (tool == "pdf2img") {
        // The mode id doubles as the image format's label, so "jpg" reads "12 JPG files".
        return "slides.pdf (12 pages) → slides-pages/ (12 " + upper(mode) + " files at " +
               std::to_string(p.integer("dpi")) + " dpi)";
    }
    if (tool == "img2pdf") return "scan1.jpg + scan2.jpg → scan1-images.pdf (2 pages)";
    if (tool == "doc2pdf") return "notes.md → notes-pdf.pdf";
    if (tool == "office2pdf") return "deck.pptx → deck-pdf.pdf";
    if (tool == "pdfcompress") {
        if (mode == "strong")
            return "scan.pdf (48 MB) → scan-compressed.pdf (≈ 4 MB, text becomes images)";
        return "report.pdf (12 MB) → report-compressed.pdf (≈ 5 MB, text stays selectable)";
    }
    if (tool == "pdfsecure") {
        if (mode == "unlock") return "locked.pdf → locked-unlocked.pdf (no password)";
        if (mode == "protect") return "contract.pdf → contract-protected.pdf";
        return "contract.pdf → contract-restricted.pdf";
    }
    if (tool == "pdfstamp") {
        if (mode == "numbers") {
            // Shows the user's own format as it would look on page 3 of 12: "Page {n} of {total}"
            // becomes “Page 3 of 12”. Text without placeholders stays as typed.
            std::string stamp = replaceAll(replaceAll(p["format"], "{n}", "3"), "{total}", "12");
            return "report.pdf → each page gets “" + stamp + "”";
        }
        if (mode == "bates") {
            // A negative start counts as 0, and the padding width stays between 1 and 12, so a
            // huge value typed for it can't produce a huge string.
            long long start = std::max<long long>(p.integer("start"), 0);
            long long digits = bounded(p, "digits", 1, 12);
            return "exhibits.pdf → pages stamped " + p["prefix"] +
                   guidenum::zeroPadded(start, digits) + ", …";
        }
        if (mode == "watermark") return "draft.pdf → “" + p["text"] + "” across every page";
        return "report.pdf → report-" + m + ".pdf";
    }
    if (tool == "pdflayout") {
        if (mode == "nup") {
            long long per = p.integer("per");
            // Values below 2 count as one slide per sheet, which also rules out division by zero.
            // The division rounds up: 5 per sheet gives 12 / 5 = 2 plus 1 for the remainder, so 3
            // sheets, while 4 per sheet gives exactly 3. The text afterwards shows the parameter
            // as entered.
            long long n = per >= 2 ? per : 1;
            long long sheets = 12 / n + (12 % n != 0 ? 1 : 0);
            return "slides.pdf (12 pages) → " + std::to_string(sheets) + " sheets, " + p["per"] +
                   " slides each";
        }
        if (mode == "booklet")
            return "zine.pdf → pages reordered so a folded double-sided print reads in order";
        return "report.pdf → report-" + m + ".pdf";
    }
    if (tool == "pdfsign")
        return "contract.pdf → contract-signed.pdf (signature on page " + p["page"] + ")";
    if (tool == "pdfocr")
        return "scan.pdf (images only) → scan-searchable.pdf (Ctrl+F and copy work)";
    if (tool == "pdfredact")
        return "contract.pdf → contract-redacted.pdf (matches blacked out, hidden text removed)";
    if (tool == "pdfcompare") {
        if (mode == "visual") return "v1.pdf + v2.pdf → v1-compare.pdf (differences in red)";
        return "v1.pdf + v2.pdf → added and removed lines, page by page";
    }
    if (tool == "pdfmeta") {
        if (mode == "strip") return "report.pdf → report-clean.pdf (no author, app or dates)";
        return "report.pdf → report-edited.pdf with your title, author and keywords";
    }
    if (tool == "pdfinfo") {
        if (mode == "info") return "report.pdf → pages, size, fonts, encryption, metadata";
        return "report.pdf → all text, ready to copy";
    }
    if (tool == "pdfedit") return "contract.pdf → opens in the PDF editor";
    return std::nullopt;
}

// Covers the tools for general files, fonts, folders and archives, with nullopt for any other id,
// as in the two groups above.
std::optional<std::string> fileLine(std::string_view tool, std::string_view mode, const Params& p) {
    if (tool == "fonts") {
        if (mode == "preview") return "Nunito.ttf → Nunito-preview.png";
        return "Nunito.ttf → family, styles, glyph count, license";
    }
    // The match note appears as soon as an expected value has been entered; nothing is hashed or
    // compared for this sample line.
    if (tool == "filehash")
        return std::string("installer.dmg → SHA-256 3a7bd3e2…") +
               (p["expect"].empty() ? "" : " · ✓ matches");
    if (tool == "filetype") return "download (no extension) → “PDF document, 2.1 MB”";
    if (tool == "rename") {
        // Limits the padding width before zeroPadded uses it, so that a very large value can't
        // stretch the sample name.
        long long digits = std::clamp<long long>(p.integer("pad"), 1, 8);
        std::string name = p["pattern"];
        // Fills the placeholders one after another with fixed sample values, so "{date}_{name}"
        // shows 2026-03-14_IMG_2041.jpg. None of the inserted values contains a brace, so a later
        // step finds no placeholder in them. Unknown placeholders stay visible as typed, and the
        // extension is added after the finished pattern.
        name = replaceAll(name, "{name}", "IMG_2041");
        name = replaceAll(name, "{n}", guidenum::zeroPadded(p.integer("start"), digits));
        name = replaceAll(name, "{date}", "2026-03-14");
        name = replaceAll(name, "{ext}", "jpg");
        name = replaceAll(name, "{parent}", "Trip");
        return "IMG_2041.jpg → " + name + ".jpg" +
               (mode == "preview" ? " (preview only, nothing renamed)" : "");
    }
    if (tool == "duplicates") {
        if (mode == "trash") return "Downloads/ → extra copies moved to Trash, one of each kept";
        return "Downloads/ → groups of identical files with sizes";
    }
    if (tool == "folder") {
        std::string rest = mode == "sizes"   ? "largest items first"
                           : mode == "tree"  ? "indented tree"
                           : mode == "csv"   ? "CSV of every file"
                           : mode == "types" ? "space used by file type"
                                             : "";
        return "Projects/ → " + rest;
    }
    if (tool == "archive") {
        if (mode == "zip") return "photos/ → photos-archive.zip";
        if (mode == "unzip") return "photos.zip → photos-extracted/";
        return "photos.zip → list of files inside";
    }
    if (tool == "split") {
        if (mode == "join") return "video.mp4.001 + .002 → video-joined.mp4";
        double size = p.number("mb");
        // Written as `size >= 1` so that NaN fails the test too and becomes 1, like zero, negative
        // and fractional sizes below 1. The divisor is therefore at least 1, and the sample never
        // shows more than 90 parts.
        double m = size >= 1 ? size : 1;
        // Rounds up because the remainder needs a part of its own: 90 MB in parts of 25 MB is 3.6,
        // shown as 4.
        return "video.mp4 (90 MB) → " + guidenum::intText(std::ceil(90 / m)) + " parts of " +
               std::to_string(p.integer("mb")) + " MB";
    }
    if (tool == "fileencrypt") {
        if (mode == "decrypt") return "taxes.pdf.qvnt → taxes-decrypted.pdf";
        return "taxes.pdf → taxes.pdf.qvnt (AES-256, needs your password)";
    }
    if (tool == "uninstall") {
        if (mode == "scan") return "Sketchpad.app → app + caches, preferences, logs (list only)";
        return "Sketchpad.app → app and every leftover moved to Trash";
    }
    if (tool == "semantic") {
        const std::string& query = p["query"];
        // With no query entered yet, a sample phrase stands between the quotation marks instead of
        // a gap.
        return "Documents/ + “" + (query.empty() ? std::string("contract renewal terms") : query) +
               "” → best-matching files, ranked";
    }
    return std::nullopt;
}

// The last group asked, for sound, video and transcripts; its nullopt becomes the answer of
// files() itself.
std::optional<std::string> mediaLine(std::string_view tool, std::string_view mode,
                                     const Params& p) {
    const std::string m(mode);
    if (tool == "video") {
        if (mode == "compress") return "screen.mov (420 MB) → screen-compressed.mp4 (≈ 40 MB)";
        if (mode == "speed") return "talk.mp4 → talk-" + fmt(p.number("factor")) + "x.mp4";
        if (mode == "audio") return "talk.mp4 → talk-audio.m4a";
        if (mode == "mute") return "clip.mp4 → clip-muted.mp4";
        if (mode == "crop")
            return "clip.mov → clip-" + replaceAll(p["ratio"], ":", "x") + ".mp4 (center crop)";
        // Only "convert" and "trim" have a word of their own here; the modes handled above have
        // already returned, and a further one would appear as its id.
        return "clip.mov → clip-" + wordFor(mode, {{"convert", "converted"}, {"trim", "trimmed"}}) +
               ".mp4";
    }
    if (tool == "frames") {
        if (mode == "gif") {
            return "clip.mov → clip-clip.gif (" + std::to_string(p.integer("width")) +
                   " px wide, " + std::to_string(p.integer("fps")) + " fps)";
        }
        if (mode == "grid")
            return "movie.mp4 → movie-thumbnails.jpg (" + std::to_string(p.integer("count")) +
                   " frames in a grid)";
        if (mode == "poster") return "movie.mp4 → movie-frame.png at " + p["at"];
        return "clip.mov → clip-frames/ (" + std::to_string(p.integer("fps")) + " PNGs per second)";
    }
    if (tool == "audio") {
        if (mode == "join") return "part1.m4a + part2.m4a → part1-joined.m4a";
        if (mode == "speed") return "lecture.m4a → lecture-" + fmt(p.number("rate")) + "x.m4a";
        // For "channels" the suffix is the chosen channel parameter, since the mode id alone
        // wouldn't tell the results apart. The other modes use a past-tense or descriptive word,
        // so "fade" gives interview-faded.wav.
        std::string word = mode == "channels" ? p["ch"]
                                              : wordFor(mode, {{"convert", "converted"},
                                                               {"trim", "trimmed"},
                                                               {"fade", "faded"},
                                                               {"volume", "louder"},
                                                               {"normalize", "normalized"},
                                                               {"reverse", "reversed"},
                                                               {"silence", "no-silence"}});
        // Only converting changes the file type, to the chosen format; the other modes that get
        // here show wav. The literal is wrapped in std::string to give both branches of the choice
        // a common type.
        std::string ext = mode == "convert" ? p["format"] : std::string("wav");
        return "interview.wav → interview-" + word + "." + ext;
    }
    if (tool == "mediainfo") return "clip.mov → codec, resolution, frame rate, bitrate, duration";
    if (tool == "waveform") {
        return std::string("song.mp3 → song-") + (mode == "wave" ? "waveform" : "spectrogram") +
               ".png (" + std::to_string(p.integer("w")) + " × " + std::to_string(p.integer("h")) +
               " px)";
    }
    if (tool == "transcribe") {
        // The two subtitle modes double as file extensions, so "srt" gives memo-subtitles.srt; any
        // other mode shows a txt file.
        return "memo.m4a → memo-subtitles." +
               (mode == "srt" || mode == "vtt" ? m : std::string("txt"));
    }
    return std::nullopt;
}

}  // namespace

// Asks the four groups in turn and returns the first line found. No tool id occurs in two groups,
// so their order affects only how many comparisons are made, not the result. The tests check
// whether the optional holds a value, not whether its text is empty. A tool that no group knows
// gives nullopt, and a new file tool needs a branch in one of the groups to get a line.
std::optional<std::string> ToolExamples::files(std::string_view tool, std::string_view mode,
                                               const Params& params) {
    if (auto line = imageLine(tool, mode, params)) return line;
    if (auto line = pdfLine(tool, mode, params)) return line;
    if (auto line = fileLine(tool, mode, params)) return line;
    return mediaLine(tool, mode, params);
}

}  // namespace quorvant
