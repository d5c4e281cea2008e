// The one-line examples of file tools, following the mode and the parameter values.
#include <gtest/gtest.h>

#include "core/catalog/ToolRegistry.hpp"
#include "core/examples/ToolExamples.hpp"

namespace quorvant {
namespace {

// The preview line of a catalogued tool, looked up by its id.
std::optional<std::string> files(const char* tool, std::string_view mode, const Params& params) {
    // No tool and no preview both come back as nullopt, so a misspelled id could pass unnoticed in
    // a row that expects no line.
    const Tool* t = ToolRegistry::tool(tool);
    return t ? ToolExamples::files(*t, mode, params) : std::nullopt;
}

// One row for either test: a tool and mode, the values typed by the user and the line they should
// produce.
struct Case {
    const char* tool;
    const char* mode;
    // Passed on as given, without the tool's defaults laid underneath, so an empty set here really
    // means no values.
    Params params;
    // nullopt stands for a tool without a preview line, which differs from a line whose right side
    // is empty, as in the "other" mode of "analyze".
    std::optional<std::string> line;
};

// Lines mix sample facts, such as a 12-page file, with values worked out from the parameters.
// Typed text often appears as it stands while the sum beside it uses a corrected number: with
// "per" at 0 or missing, the line shows "0" or a blank, yet the sheets are counted as if it were
// 1, giving 12. That keeps the division from failing while the user is still typing.
TEST(Previews, Lines) {
    // Sizes are cut down to whole pixels: 15 % of 4032 × 3024 is 604.8 × 453.6 and shows as
    // 604x453. Fitting to 1600 scales the short side along, 3024 × 1600 / 4032 = 1200. Sheets and
    // parts round up: 12 pages at 5 each need 3 sheets, 90 MB at 20 MB need 5 parts. A Bates start
    // below zero counts as 0, and 0 digits means no padding. An upscale mode that isn't a plain
    // number, such as "x4", is drawn at twice the size. In "rename" the extension is added after
    // the pattern, so a pattern with {ext} ends in ".jpg.jpg".
    const Case cases[] = {
        {"imgcompress", "jpg", {}, "photo.png (6.2 MB) → photo-compressed.jpg (≈ 0.9 MB)"},
        {"imgresize", "fit", {{"max", "1600"}}, "photo.jpg (4032 × 3024) → photo-1600x1200.jpg"},
        {"imgresize", "percent", {{"pct", "50"}}, "photo.jpg (4032 × 3024) → photo-2016x1512.jpg"},
        {"imgresize", "percent", {{"pct", "1,5"}}, "photo.jpg (4032 × 3024) → photo-604x453.jpg"},
        {"imgresize", "exact", {{"w", "1200"}, {"h", "630"}}, "photo.jpg → photo-1200x630.jpg"},
        {"imgsplit",
         "grid",
         {{"rows", "1"}, {"cols", "3"}},
         "banner.png → banner-tiles/ (1 × 3 = 3 tiles)"},
        {"pdfstamp",
         "numbers",
         {{"format", "Page {n} of {total}"}},
         "report.pdf → each page gets “Page 3 of 12”"},
        {"pdfstamp", "numbers", {}, "report.pdf → each page gets “”"},
        {"pdfstamp",
         "bates",
         {{"prefix", "EX-"}, {"digits", "4"}, {"start", "1"}},
         "exhibits.pdf → pages stamped EX-0001, …"},
        {"pdfstamp",
         "bates",
         {{"prefix", "EX-"}, {"digits", "4"}, {"start", "-5"}},
         "exhibits.pdf → pages stamped EX-0000, …"},
        {"pdfstamp",
         "bates",
         {{"prefix", "EX-"}, {"digits", "0"}, {"start", "7"}},
         "exhibits.pdf → pages stamped EX-7, …"},
        {"pdflayout", "nup", {{"per", "4"}}, "slides.pdf (12 pages) → 3 sheets, 4 slides each"},
        {"pdflayout", "nup", {{"per", "5"}}, "slides.pdf (12 pages) → 3 sheets, 5 slides each"},
        {"pdflayout", "nup", {{"per", "20"}}, "slides.pdf (12 pages) → 1 sheets, 20 slides each"},
        {"pdflayout", "nup", {{"per", "0"}}, "slides.pdf (12 pages) → 12 sheets, 0 slides each"},
        {"pdflayout", "nup", {}, "slides.pdf (12 pages) → 12 sheets,  slides each"},
        {"split", "split", {{"mb", "20"}}, "video.mp4 (90 MB) → 5 parts of 20 MB"},
        {"split", "split", {{"mb", "100"}}, "video.mp4 (90 MB) → 1 parts of 100 MB"},
        {"split", "split", {{"mb", "0"}}, "video.mp4 (90 MB) → 90 parts of 0 MB"},
        {"split", "split", {{"mb", "lots"}}, "video.mp4 (90 MB) → 90 parts of 0 MB"},
        {"pdfsecure", "restrict", {}, "contract.pdf → contract-restricted.pdf"},
        {"pdfsecure", "protect", {}, "contract.pdf → contract-protected.pdf"},
        {"pdfpages", "delete", {}, "report.pdf → report-trimmed.pdf"},
        {"pdfpages", "odd", {}, "report.pdf → report-odd.pdf"},
        {"pdf2img",
         "jpg",
         {{"dpi", "150"}},
         "slides.pdf (12 pages) → slides-pages/ (12 JPG files at 150 dpi)"},
        {"video", "speed", {{"factor", "1.5"}}, "talk.mp4 → talk-1.5x.mp4"},
        {"video", "speed", {{"factor", "2"}}, "talk.mp4 → talk-2x.mp4"},
        {"video", "crop", {{"ratio", "9:16"}}, "clip.mov → clip-9x16.mp4 (center crop)"},
        {"video", "rotate", {}, "clip.mov → clip-rotate.mp4"},
        {"video", "trim", {}, "clip.mov → clip-trimmed.mp4"},
        {"audio", "channels", {{"ch", "mono"}}, "interview.wav → interview-mono.wav"},
        {"audio", "convert", {{"format", "mp3"}}, "interview.wav → interview-converted.mp3"},
        {"audio", "convert", {}, "interview.wav → interview-converted."},
        {"audio", "silence", {}, "interview.wav → interview-no-silence.wav"},
        {"upscale", "3", {}, "small.png (400 × 300) → small-3x.png (1200 × 900)"},
        {"upscale", "", {}, "small.png (400 × 300) → small-x.png (800 × 600)"},
        {"upscale", "x4", {}, "small.png (400 × 300) → small-x4x.png (800 × 600)"},
        {"rename",
         "preview",
         {{"pattern", "{parent}-{n}"}, {"pad", "3"}, {"start", "1"}},
         "IMG_2041.jpg → Trip-001.jpg (preview only, nothing renamed)"},
        {"rename",
         "apply",
         {{"pattern", "{parent}-{n}"}, {"pad", "3"}, {"start", "1"}},
         "IMG_2041.jpg → Trip-001.jpg"},
        {"rename",
         "apply",
         {{"pattern", "{name}_{date}.{ext}"}, {"start", "1"}},
         "IMG_2041.jpg → IMG_2041_2026-03-14.jpg.jpg"},
        {"semantic",
         "search",
         {},
         "Documents/ + “contract renewal terms” → best-matching files, ranked"},
        {"semantic",
         "search",
         {{"query", "tax"}},
         "Documents/ + “tax” → best-matching files, ranked"},
        {"filehash", "sha256", {}, "installer.dmg → SHA-256 3a7bd3e2…"},
        {"filehash",
         "sha256",
         {{"expect", "abc"}},
         "installer.dmg → SHA-256 3a7bd3e2… · ✓ matches"},
        {"ocr", "lines", {}, "receipt.jpg → “TOTAL  $42.10 …” as text"},
        {"ocr", "table", {}, "receipt.jpg → “TOTAL  $42.10 …” as tab-separated table"},
        {"analyze", "horizon", {}, "photo.jpg → tilted 2.3° — straighten by −2.3°"},
        {"analyze", "other", {}, "photo.jpg → "},
        {"folder", "tree", {}, "Projects/ → indented tree"},
        {"vision", "sticker", {}, "portrait.jpg → portrait-sticker.png (transparent background)"},
        {"vision", "blurfaces", {}, "portrait.jpg → portrait-blurred.png"},
        {"waveform",
         "wave",
         {{"w", "1200"}, {"h", "300"}},
         "song.mp3 → song-waveform.png (1200 × 300 px)"},
        {"transcribe", "vtt", {}, "memo.m4a → memo-subtitles.vtt"},
        {"transcribe", "text", {}, "memo.m4a → memo-subtitles.txt"},
        {"frames",
         "gif",
         {{"width", "480"}, {"fps", "10"}},
         "clip.mov → clip-clip.gif (480 px wide, 10 fps)"},
        {"case", "upper", {}, std::nullopt},
        {"qr", "png", {}, std::nullopt},
        {"screengrab", "color", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Both sides are optionals, so a missing line and an empty one do not compare equal. The
        // message names tool and mode, though rows that share both differ only in the printed
        // line.
        EXPECT_EQ(files(c.tool, c.mode, c.params), c.line) << c.tool << "." << c.mode;
    }
}

// A preview is built from whatever has been typed, so padding widths and sizes must be limited
// before use. Otherwise a width of 1e18 would ask for a string of that many zeros, and converting
// 1e300 to an integer would be undefined behaviour.
TEST(Previews, HugeValuesAreLimitedToTheDeclaredBounds) {
    // The limits can be read off the results: 12 Bates digits, 8 for the rename padding, 20 rows
    // and columns, 20000 pixels for the longer side. 1e308 percent stops at 1000, ten times 4032 ×
    // 3024. NaN takes the lower end, 1 percent: 40.32 × 30.24, cut to 40x30. The upscale factor
    // doesn't fit an integer, so it falls back to 2 while the file name keeps the mode as given.
    // "per" is likewise echoed as typed, and 12 pages over so many per sheet round up to 1.
    const Case cases[] = {
        {"pdfstamp",
         "bates",
         {{"prefix", "EX-"}, {"digits", "1e12"}, {"start", "1"}},
         "exhibits.pdf → pages stamped EX-000000000001, …"},
        {"rename",
         "apply",
         {{"pattern", "{n}"}, {"pad", "1e18"}, {"start", "5"}},
         "IMG_2041.jpg → 00000005.jpg"},
        {"imgresize", "fit", {{"max", "1e300"}}, "photo.jpg (4032 × 3024) → photo-20000x15000.jpg"},
        {"imgresize",
         "percent",
         {{"pct", "1e308"}},
         "photo.jpg (4032 × 3024) → photo-40320x30240.jpg"},
        {"imgresize", "percent", {{"pct", "nan"}}, "photo.jpg (4032 × 3024) → photo-40x30.jpg"},
        {"imgsplit",
         "grid",
         {{"rows", "9e18"}, {"cols", "9e18"}},
         "banner.png → banner-tiles/ (20 × 20 = 400 tiles)"},
        {"upscale",
         "99999999999999999999",
         {},
         "small.png (400 × 300) → small-99999999999999999999x.png (800 × 600)"},
        {"pdflayout",
         "nup",
         {{"per", "9e18"}},
         "slides.pdf (12 pages) → 1 sheets, 9e18 slides each"},
    };
    // Runs the rows just as the test above does, so a limited value goes through the same
    // formatting as an ordinary one.
    for (const auto& c : cases) {
        EXPECT_EQ(files(c.tool, c.mode, c.params), c.line) << c.tool << "." << c.mode;
    }
}

}  // namespace
}  // namespace quorvant
