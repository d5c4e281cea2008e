// The per-tool presentation of about a hundred number parameters: better slider ranges, units,
// preset chips, help lines and live captions, applied after the general inference.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "core/guide/GuideNumbers.hpp"
#include "core/guide/ParamGuide.hpp"

namespace quorvant {

namespace {

using R = std::optional<std::string>;
using Preset = ParamInfo::Preset;
using guidenum::clampedInt;
using guidenum::intText;

std::string F(double x, int digits) {
    return ParamGuide::fmt(x, digits);
}

// x limited to the parameter's declared bounds, so a caption never repeats, pads or counts with
// a value the parameter cannot hold.
double within(double x, double lo, double hi) {
    if (std::isnan(x)) return lo;
    return std::clamp(x, std::min(lo, hi), std::max(lo, hi));
}

bool among(std::string_view value, std::initializer_list<std::string_view> options) {
    return std::find(options.begin(), options.end(), value) != options.end();
}

struct Rule {
    ParamInfo& info;
    Rule& unit(std::string u) {
        info.unit = std::move(u);
        return *this;
    }
    Rule& slider(double lower, double upper) {
        info.slider = ParamInfo::Range{lower, upper};
        return *this;
    }
    Rule& noSlider() {
        info.slider.reset();
        return *this;
    }
    Rule& presets(std::vector<Preset> p) {
        info.presets = std::move(p);
        return *this;
    }
    Rule& help(std::string h) {
        info.help = std::move(h);
        return *this;
    }
    Rule& caption(ParamInfo::Describe d) {
        info.describe = std::move(d);
        return *this;
    }
};

const std::vector<Preset> pxWidths = {{"800", 800}, {"1080", 1080}, {"1200", 1200}, {"1920", 1920}};
const std::vector<Preset> pxHeights = {{"630", 630}, {"675", 675}, {"1080", 1080}, {"1920", 1920}};
const std::vector<Preset> edgeSizes = {
    {"Thumbnail", 320}, {"Email", 1024}, {"Web", 1600}, {"Full HD", 1920}, {"4K", 3840}};
const std::vector<Preset> speeds = {{"0.5×", 0.5}, {"1.25×", 1.25}, {"1.5×", 1.5}, {"2×", 2}};
const std::vector<Preset> taxRates = {{"5%", 5}, {"12%", 12}, {"18%", 18}, {"20%", 20}};
const std::vector<Preset> discounts = {{"10%", 10}, {"20%", 20}, {"25%", 25}, {"50%", 50}};

R longestEdge(double x) {
    if (x == 0) return "Keep the original pixel size";
    return "The longer edge becomes " + F(x, 2) +
           " px; the other keeps the ratio. e.g. 4032 × 3024 → " + F(x, 2) + " × " +
           F(std::round(x * 3024 / 4032), 2);
}

R printSize(double x) {
    const char* use = x < 100   ? "screen only"
                      : x < 200 ? "readable, small files"
                      : x < 400 ? "sharp print quality"
                                : "archival, large files";
    return F(x, 2) + " dpi — " + use + ". An A4 page becomes " + F(std::round(8.27 * x), 2) +
           " × " + F(std::round(11.69 * x), 2) + " px";
}

R opacity(double x) {
    if (x <= 15) return "Barely there";
    if (x <= 40) return "Subtle";
    if (x < 100) return "Clearly visible";
    return "Fully opaque";
}

R amount(double x) {
    return F(x, 2);
}

bool applyImageRules(Rule r, std::string_view t, std::string_view p) {
    if (t == "imgresize" && p == "max") {
        r.unit("px").slider(64, 4096).presets(edgeSizes).caption(longestEdge);
    } else if (t == "imgcompress" && p == "max") {
        std::vector<Preset> chips = {{"Keep", 0}};
        chips.insert(chips.end(), edgeSizes.begin(), edgeSizes.end());
        r.unit("px").slider(0, 4096).presets(chips).caption(longestEdge);
    } else if (t == "imgresize" && p == "pct") {
        r.slider(1, 200)
            .presets({{"25%", 25}, {"50%", 50}, {"75%", 75}, {"200%", 200}})
            .caption([](double x) -> R {
                return "e.g. 4000 × 3000 → " + F(std::round(4000 * x / 100), 2) + " × " +
                       F(std::round(3000 * x / 100), 2) +
                       (x > 100 ? " · enlarging softens detail" : "");
            });
    } else if ((among(t, {"imgresize", "imggen", "waveform"}) && p == "w") ||
               (t == "chart" && p == "width")) {
        r.unit("px").slider(16, 4096).presets(pxWidths);
    } else if ((among(t, {"imgresize", "imggen", "waveform"}) && p == "h") ||
               (t == "chart" && p == "height")) {
        r.unit("px").slider(16, 4096).presets(pxHeights);
    } else if (t == "aspect" && among(p, {"w", "newW"})) {
        r.unit("px").slider(16, 7680).presets(
            {{"1280", 1280}, {"1920", 1920}, {"2560", 2560}, {"3840", 3840}});
    } else if (t == "aspect" && p == "h") {
        r.unit("px").slider(16, 7680).presets(
            {{"720", 720}, {"1080", 1080}, {"1440", 1440}, {"2160", 2160}});
    } else if (t == "imgtransform" && p == "radius") {
        r.presets({{"Subtle", 4}, {"Rounded", 12}, {"Pill", 50}}).caption([](double x) -> R {
            if (x >= 50) return "50% turns a square into a circle";
            return "Corner radius is " + F(x, 2) + "% of the shorter side";
        });
    } else if (t == "imgtransform" && p == "width") {
        r.slider(1, 200).presets({{"Hairline", 2}, {"Thin", 12}, {"Frame", 48}});
    } else if (t == "imgtransform" && among(p, {"top", "right", "bottom", "left"})) {
        r.caption(
            [](double x) -> R { return "Removes " + F(x, 2) + "% of the image from this edge"; });
    } else if (t == "imgtransform" && p == "tolerance") {
        r.presets({{"Exact", 0}, {"Normal", 12}, {"Loose", 40}}).caption([](double x) -> R {
            if (x == 0) return "Only trims pixels that exactly match the edge color";
            return "Pixels within " + F(x, 2) + " of the edge color count as border";
        });
    } else if (t == "imgfilter" && p == "amount") {
        r.presets({{"Light", 25}, {"Medium", 50}, {"Strong", 80}}).caption([](double x) -> R {
            if (x == 0) return "No effect";
            if (x < 30) return "Light touch";
            if (x < 70) return "Clearly visible";
            return "Strong";
        });
    } else if (t == "imgfilter" && p == "gamma") {
        r.caption([](double x) -> R {
            if (x == 100) return "100 — unchanged";
            return x < 100 ? "Brightens midtones" : "Darkens midtones";
        });
    } else if (t == "imgfilter" && p == "hue") {
        r.caption([](double x) -> R {
            if (x == 0) return "No change";
            return "Rotates every color " + F(std::fabs(x), 2) + "° " +
                   (x > 0 ? "toward blue" : "toward red");
        });
    } else if (t == "imgfilter" && p == "temperature") {
        r.caption([](double x) -> R {
            if (x == 0) return "0 — unchanged";
            return x > 0 ? "Warmer, more orange" : "Cooler, more blue";
        });
    } else if (t == "watermark" && p == "size") {
        r.caption([](double x) -> R {
            return "Text height is " + F(x, 2) + "% of the image height — e.g. " +
                   F(std::round(x * 1080 / 100), 2) + " px on a 1080 px photo";
        });
    } else if (t == "imgcombine" && p == "gap") {
        r.slider(0, 100).presets({{"None", 0}, {"Tight", 8}, {"Airy", 32}});
    } else if (t == "imgcombine" && p == "cell") {
        r.slider(16, 2000)
            .presets({{"Icon", 64}, {"Small", 256}, {"Medium", 400}, {"Large", 1024}})
            .caption([](double x) -> R {
                return "Each image is fit into a " + F(x, 2) + " × " + F(x, 2) + " px square";
            });
    } else if (t == "imgcombine" && p == "cols") {
        r.slider(1, 12);
    } else if (t == "imgsplit" && among(p, {"rows", "cols"})) {
        r.presets({{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}});
    } else if (t == "imginspect" && p == "colors") {
        r.caption(
            [](double x) -> R { return "The " + F(x, 2) + " most common colors, as hex codes"; });
    } else if (t == "imginspect" && p == "width") {
        r.presets({{"Narrow", 40}, {"Terminal", 80}, {"Wide", 160}});
    } else if (t == "svg" && p == "width") {
        r.unit("px").slider(16, 4096).presets(
            {{"256", 256}, {"512", 512}, {"1024", 1024}, {"2048", 2048}});
    } else if (t == "upscale" && p == "sharpen") {
        r.presets({{"Off", 0}, {"Natural", 60}, {"Crisp", 120}}).caption([](double x) -> R {
            if (x == 0) return "No sharpening";
            return x <= 80 ? "Restores edge detail without halos"
                           : "Crisp — may show halos on edges";
        });
    } else if (t == "upscale" && p == "denoise") {
        r.presets({{"Off", 0}, {"Light", 20}, {"Strong", 60}}).caption([](double x) -> R {
            if (x == 0) return "Keeps all grain";
            return x <= 30 ? "Smooths compression noise" : "Smooth — may lose fine texture";
        });
    } else if (t == "vision" && p == "strength") {
        r.caption([](double x) -> R {
            if (x < 15) return "Faces still recognizable";
            return x < 40 ? "Faces unrecognizable" : "Heavily obscured";
        });
    } else if (t == "vision" && p == "padding") {
        r.caption([](double x) -> R { return "Leaves " + F(x, 2) + "% space around the subject"; });
    } else if (t == "erase" && p == "size") {
        r.caption([](double x) -> R {
            return "Covers " + F(x, 2) + "% of the shorter side from the corner";
        });
    } else if (t == "qr" && p == "size") {
        r.unit("px").slider(64, 2048).presets({{"Small", 256}, {"Print", 1024}, {"Poster", 2048}});
    } else if (t == "barcode" && p == "size") {
        r.unit("px").slider(100, 2000).presets({{"Label", 400}, {"Normal", 900}, {"Large", 1600}});
    } else if (t == "imggen" && p == "scale") {
        r.unit("px").slider(2, 200);
    } else if (among(t, {"css", "imggen"}) && p == "angle") {
        r.unit("°")
            .presets({{"→", 90}, {"↓", 180}, {"↘", 135}, {"↗", 45}})
            .caption([](double x) -> R { return F(x, 2) + "° — " + ParamGuide::direction(x); });
    } else {
        return false;
    }
    return true;
}

bool applyPdfAndMediaRules(Rule r, std::string_view t, std::string_view p, double lo, double hi) {
    if (among(t, {"img2pdf", "pdflayout"}) && p == "margin") {
        r.slider(0, 144)
            .presets({{"None", 0}, {"Narrow", 18}, {"Normal", 36}, {"Wide", 72}})
            .caption([](double x) -> R {
                return F(x, 2) + " pt ≈ " + F(x / 72 * 25.4, 1) + " mm on each side";
            });
    } else if (t == "pdfstamp" && p == "angle") {
        r.presets({{"Flat", 0}, {"Diagonal", 45}, {"Up", -45}});
    } else if (t == "pdfstamp" && p == "size") {
        r.unit("pt")
            .slider(5, 96)
            .presets({{"Small", 9}, {"Normal", 12}, {"Large", 24}, {"Huge", 72}})
            .caption([](double x) -> R {
                return F(x, 2) + " pt — about " + F(x * 0.3528, 1) + " mm tall";
            });
    } else if (t == "pdfstamp" && p == "start") {
        r.noSlider();
    } else if (t == "pdfstamp" && p == "digits") {
        r.caption([lo, hi](double x) -> R {
            long long digits = clampedInt(within(x, lo, hi), 0, 64);
            return "e.g. ABC" +
                   std::string(static_cast<std::size_t>(std::max(digits - 1, 0LL)), '0') + "1";
        });
    } else if (t == "pdfpages" && p == "n") {
        r.slider(1, 50).caption([](double x) -> R {
            return "A 10-page PDF becomes " + intText(std::ceil(10 / std::max(x, 1.0))) +
                   " files of up to " + F(x, 2) + " pages";
        });
    } else if (t == "pdfsign" && p == "width") {
        r.caption(
            [](double x) -> R { return F(x, 2) + " pt ≈ " + F(x / 72 * 2.54, 1) + " cm wide"; });
    } else if ((t == "video" && p == "factor") || (t == "audio" && p == "rate")) {
        r.slider(lo, std::min(hi, 4.0)).presets(speeds);
    } else if (t == "frames" && p == "fps") {
        r.presets({{"Choppy", 5}, {"GIF", 10}, {"Smooth", 15}, {"Film", 24}})
            .caption([](double x) -> R {
                return F(x, 2) + " frames per second — a 5 s clip makes " + F(x * 5, 2) + " frames";
            });
    } else if (t == "frames" && p == "width") {
        r.presets({{"Small", 320}, {"Chat", 480}, {"Large", 800}}).caption([](double) -> R {
            return "Wider GIFs look sharper but grow fast in size";
        });
    } else if (t == "audio" && p == "peak") {
        r.presets({{"Podcast", -1}, {"Safe", -3}, {"Quiet", -6}}).caption([](double x) -> R {
            return "Loudest moment lands at " + F(x, 2) + " dBFS" +
                   (x >= -1 ? " — as loud as possible without clipping" : "");
        });
    } else if (t == "audio" && p == "pitch") {
        r.caption([](double x) -> R {
            if (x == 0) return "Pitch unchanged";
            return std::string(x > 0 ? "+" : "") + F(x, 2) + " semitones" +
                   (std::fabs(x) == 12 ? " (one octave)" : "");
        });
    } else if (t == "audio" && p == "threshold") {
        r.presets({{"Strict", -60}, {"Normal", -45}, {"Loose", -30}}).caption([](double x) -> R {
            if (x <= -55) return "Only near-total silence is cut";
            if (x <= -40) return "Cuts pauses, keeps breaths";
            return "Also cuts quiet speech — check the result";
        });
    } else if (t == "tones" && p == "bpm") {
        r.presets({{"Slow", 60}, {"Walk", 100}, {"Pop", 120}, {"Run", 170}})
            .caption([](double x) -> R { return ParamGuide::tempo(x); });
    } else if (t == "tones" && p == "freq") {
        r.slider(20, 2000).presets(
            {{"A4", 440}, {"Middle C", 261.63}, {"1 kHz", 1000}, {"Bass", 60}});
    } else if (t == "tones" && p == "seconds") {
        r.slider(1, 120).presets({{"5 s", 5}, {"30 s", 30}, {"1 min", 60}, {"10 min", 600}});
    } else if (t == "tones" && p == "volume") {
        r.presets({{"Quiet", 20}, {"Normal", 50}, {"Loud", 90}});
    } else if (t == "speak" && p == "rate") {
        r.presets({{"Slow", 75}, {"Normal", 100}, {"Fast", 150}}).caption([](double x) -> R {
            return F(x, 2) + "% of normal speaking speed";
        });
    } else {
        return false;
    }
    return true;
}

const char* const passphraseWords[] = {"maple",  "orbit",  "candle", "river",  "tulip",   "rocket",
                                       "violet", "anchor", "summit", "pebble", "lantern", "harbor",
                                       "falcon", "meadow", "copper", "willow"};

bool applyTextAndFileRules(Rule r, std::string_view t, std::string_view p, std::string_view mode,
                           double lo, double hi) {
    if (t == "password" && p == "length") {
        if (mode == "pin") {
            r.presets({{"4", 4}, {"6", 6}, {"8", 8}});
        } else {
            r.presets({{"12", 12}, {"16", 16}, {"20", 20}, {"32", 32}});
        }
        double alphabet = mode == "pin" ? 10 : mode == "nanoid" ? 64 : 90;
        r.slider(lo, 64).caption([alphabet](double x) -> R {
            double bits = x * std::log2(alphabet);
            const char* verdict = bits < 40    ? "weak"
                                  : bits < 64  ? "fair"
                                  : bits < 100 ? "strong"
                                               : "very strong";
            return "≈ " + intText(bits) + " bits — " + verdict;
        });
    } else if (t == "password" && p == "bytes") {
        r.presets({{"128-bit", 16}, {"256-bit", 32}, {"512-bit", 64}}).caption([](double x) -> R {
            return F(x * 8, 2) + "-bit key";
        });
    } else if (t == "password" && p == "words") {
        r.caption([lo, hi](double x) -> R {
            double words = within(x, lo, hi);
            long long count = clampedInt(words, 0, 16);
            std::string sample;
            for (long long i = 0; i < count; ++i) {
                if (i > 0) sample += "-";
                sample += passphraseWords[i];
            }
            return "≈ " + intText(12.9 * words) + " bits — e.g. " + sample;
        });
    } else if (among(t, {"password", "random"}) && p == "count") {
        r.slider(1, 20);
    } else if (t == "totp" && p == "digits") {
        r.presets({{"6", 6}, {"8", 8}}).help("Almost every service uses 6.");
    } else if (t == "totp" && p == "period") {
        r.presets({{"30 s", 30}, {"60 s", 60}}).help("Almost every service uses 30 s.");
    } else if (t == "lines" && p == "width") {
        r.presets({{"Email", 72}, {"Code", 80}, {"Wide", 120}}).caption([](double x) -> R {
            return "Lines break before " + F(x, 2) + " characters";
        });
    } else if (t == "lorem" && p == "count") {
        r.slider(1, 50);
    } else if (t == "mock" && p == "rows") {
        r.slider(1, 500).presets({{"10", 10}, {"100", 100}, {"1000", 1000}});
    } else if (t == "base" && p == "custom") {
        r.presets({{"Base 32", 32}, {"Base 36", 36}}).caption([lo, hi](double x) -> R {
            // A base needs 2 to 36 digit symbols.
            long long base = clampedInt(within(x, lo, hi), 2, 36);
            std::string digits;
            for (int n = 255; n > 0; n /= static_cast<int>(base))
                digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyz"[n % base]);
            return "Also shows each number in base " + F(x, 2) + " — e.g. 255 = " + digits;
        });
    } else if (t == "cidr" && p == "prefix") {
        r.caption([](double x) -> R {
            return std::string("/").append(F(x, 2)) + " = " + F(std::pow(2.0, 32 - x), 2) +
                   " addresses per subnet";
        });
    } else if (t == "rename" && p == "start") {
        r.noSlider().presets({{"0", 0}, {"1", 1}, {"100", 100}});
    } else if (t == "rename" && p == "pad") {
        r.caption([lo, hi](double x) -> R {
            long long width = clampedInt(within(x, lo, hi), 0, 64);
            return "Numbers look like " + guidenum::zeroPadded(1, width) + ", " +
                   guidenum::zeroPadded(2, width) + ", " + guidenum::zeroPadded(3, width) + "…";
        });
    } else if (t == "folder" && p == "depth") {
        r.caption([](double x) -> R {
            return "Shows folders " + F(x, 2) + " level" + (x == 1 ? "" : "s") + " deep";
        });
    } else if (t == "split" && p == "mb") {
        r.slider(1, 500).presets(
            {{"Email", 20}, {"Attachment", 25}, {"Upload", 100}, {"FAT32", 4095}});
    } else if (t == "duplicates" && p == "minKB") {
        r.noSlider().presets({{"All", 0}, {"1 KB", 1}, {"100 KB", 100}, {"1 MB", 1024}});
    } else if (t == "semantic" && p == "top") {
        r.slider(1, 50);
    } else {
        return false;
    }
    return true;
}

bool applyCssRules(Rule r, std::string_view t, std::string_view p) {
    if (t != "css") return false;
    if (p == "blur") {
        r.unit("px").presets({{"Tight", 4}, {"Soft", 24}, {"Floating", 60}});
    } else if (among(p, {"x", "y", "spread"})) {
        r.unit("px");
    } else if (among(p, {"tl", "tr", "br", "bl"})) {
        r.unit("px").slider(0, 100).presets({{"0", 0}, {"6", 6}, {"12", 12}, {"24", 24}});
    } else if (among(p, {"minSize", "maxSize"})) {
        r.unit("px").slider(8, 128);
    } else if (among(p, {"minVw", "maxVw"})) {
        r.unit("px").slider(320, 2560).presets(
            {{"Phone", 375}, {"Tablet", 768}, {"Laptop", 1440}, {"Wide", 1920}});
    } else if (p == "px") {
        r.unit("px").slider(0, 128).caption([](double x) -> R {
            return F(x, 2) + " px = " + F(x * 0.0625, 4) + " rem at 16 px root";
        });
    } else if (p == "root") {
        r.unit("px").slider(8, 32).presets({{"Browser default", 16}});
    } else {
        return false;
    }
    return true;
}

bool applyCalculatorRules(Rule r, std::string_view t, std::string_view p) {
    if (t == "percent" && p == "tipPct") {
        r.presets({{"10%", 10}, {"15%", 15}, {"18%", 18}, {"20%", 20}});
    } else if (t == "percent" && p == "people") {
        r.slider(1, 20);
    } else if ((t == "percent" && among(p, {"off", "extra"})) ||
               (t == "invoice" && p == "discount")) {
        r.presets(discounts);
    } else if ((among(t, {"percent", "bizcalc"}) && p == "rate") ||
               (t == "invoice" && p == "tax")) {
        r.presets(taxRates);
    } else if (t == "finance" && p == "rate") {
        r.slider(0, 30)
            .presets({{"Savings 4%", 4}, {"Mortgage 7.5%", 7.5}, {"Index 10%", 10}})
            .caption([](double x) -> R {
                if (!(x > 0)) return "No growth";
                return "Money doubles in about " + F(72 / x, 1) + " years at " + F(x, 2) +
                       "% a year";
            });
    } else if (t == "finance" && p == "years") {
        r.slider(0, 50).presets({{"5", 5}, {"10", 10}, {"20", 20}, {"30", 30}});
    } else if (t == "finance" && among(p, {"principal", "monthly", "start", "end", "target"})) {
        r.caption(amount);
    } else if (t == "bizcalc" && p == "churn") {
        r.slider(0.1, 20).caption([](double x) -> R {
            return "≈ " + F((1 - std::pow(1 - x / 100, 12)) * 100, 0) +
                   "% of customers lost per year · average life " + F(100 / x, 1) + " months";
        });
    } else if (t == "bizcalc" && p == "growth") {
        r.caption([](double x) -> R {
            return "≈ " + F((std::pow(1 + x / 100, 12) - 1) * 100, 0) + "% a year";
        });
    } else if (t == "bizcalc" && p == "weeks") {
        r.presets({{"46", 46}, {"48", 48}, {"50", 50}}).caption([](double x) -> R {
            return F(52 - x, 2) + " weeks off for holidays, sickness and admin";
        });
    } else if (t == "bizcalc" && p == "hours") {
        r.presets({{"20", 20}, {"25", 25}, {"30", 30}})
            .help("Billable hours, not hours worked — most freelancers bill 20–30.");
    } else if (t == "salary" && p == "hours") {
        r.presets({{"Part-time 20", 20}, {"Full-time 40", 40}});
    } else if (t == "salary" && among(p, {"a_commute", "b_commute"})) {
        r.slider(0, 240).caption([](double x) -> R {
            if (x == 0) return "Remote";
            return "≈ " + F(x * 230 / 60, 0) + " hours a year";
        });
    } else if (t == "salary" && p == "inflation") {
        r.slider(-2, 15);
    } else if (t == "health" && p == "weight") {
        r.slider(30, 200).caption(
            [](double x) -> R { return F(x, 1) + " kg = " + F(x * 2.20462, 0) + " lb"; });
    } else if (t == "health" && p == "height") {
        r.caption([](double x) -> R {
            double inches = x / 2.54;
            return F(x, 2) + " cm = " + intText(inches / 12) + "′ " +
                   intText(std::round(std::fmod(inches, 12))) + "″";
        });
    } else if (t == "health" && p == "distance") {
        r.slider(0.5, 50).presets(
            {{"5K", 5}, {"10K", 10}, {"Half", 21.0975}, {"Marathon", 42.195}});
    } else if (t == "costs" && p == "economy") {
        r.slider(2, 25).caption([](double x) -> R {
            if (!(x > 0)) return std::nullopt;
            return F(x, 1) + " L/100 km ≈ " + F(235.215 / x, 1) + " mpg (US)";
        });
    } else if (t == "costs" && p == "hours") {
        r.presets({{"Always on", 24}, {"Workday", 8}, {"Evening", 3}});
    } else if (t == "random" && p == "sides") {
        r.slider(2, 100).presets({{"d4", 4},
                                  {"d6", 6},
                                  {"d8", 8},
                                  {"d10", 10},
                                  {"d12", 12},
                                  {"d20", 20},
                                  {"d100", 100}});
    } else if (t == "dates" && p == "days") {
        r.slider(-365, 365)
            .presets({{"+7", 7}, {"+30", 30}, {"+90", 90}, {"−30", -30}})
            .caption([](double x) -> R {
                if (!(std::fabs(x) >= 7)) return std::nullopt;
                return "≈ " + F(std::fabs(x) / 7, 1) + " weeks" + (x < 0 ? " back" : " ahead");
            });
    } else if (t == "dates" && p == "months") {
        r.slider(-24, 24).presets({{"+1", 1}, {"+3", 3}, {"+6", 6}, {"+12", 12}});
    } else if (t == "brightness" && p == "level") {
        r.presets({{"Dim", 20}, {"Half", 50}, {"Bright", 80}, {"Max", 100}});
    } else {
        return false;
    }
    return true;
}

}  // namespace

void ParamGuide::tune(ParamInfo& info, std::string_view tool, std::string_view param,
                      std::string_view mode, double lo, double hi) {
    Rule r{info};
    if (param == "quality") {
        if (info.unit == "%") {
            r.slider(std::max(lo, 10.0), hi)
                .presets({{"Small", 50}, {"Web", 72}, {"High", 85}, {"Best", 95}})
                .caption([](double x) -> R { return quality(x); });
        }
        return;
    }
    if (param == "dpi") {
        r.unit("dpi")
            .presets({{"Screen", 72}, {"Draft", 150}, {"Print", 300}, {"Archive", 600}})
            .caption(printSize);
        return;
    }
    if (param == "opacity") {
        r.presets({{"Faint", 10}, {"Subtle", 25}, {"Clear", 60}, {"Solid", 100}}).caption(opacity);
        return;
    }
    if (applyImageRules(r, tool, param)) return;
    if (applyPdfAndMediaRules(r, tool, param, lo, hi)) return;
    if (applyTextAndFileRules(r, tool, param, mode, lo, hi)) return;
    if (applyCssRules(r, tool, param)) return;
    applyCalculatorRules(r, tool, param);
}

}  // namespace quorvant
