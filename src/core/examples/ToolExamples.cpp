// The fixed example tables, built once on first use.
#include "core/examples/ToolExamples.hpp"

#include <unordered_map>

namespace quorvant {

namespace {

using Table = std::unordered_map<std::string_view, std::string_view>;

const Table& samples() {
    static const Table table = [] {
        const std::pair<std::string_view, std::string_view> entries[] = {
            {"case", "the quick brown fox jumps over the lazy dog"},
            {"clean", "  banana\napple\n\n  cherry   pie\napple\n“quoted”   text  \n\nbanana"},
            {"count",
             "Quorvant puts a toolbox in your menu bar. Every tool runs on this computer, so "
             "nothing you paste ever "
             "leaves it.\n\nPress Ctrl+Shift+Space to search."},
            {"replace", "Meeting moved to Tuesday. Tuesday works for everyone."},
            {"diff", "The quick brown fox\njumps over\nthe lazy dog."},
            {"extract",
             "Mail ana@example.com, call +1 415 555 0132, docs https://example.com/docs/start "
             "#launch @quorvant "
             "2026-03-14 due 1,299.50"},
            {"lines", "banana\napple\ncherry\ndate"},
            {"slug", "10 Tips for Faster Computer Workflows (2026 Edition)!"},
            {"fancy", "Quorvant"},
            {"markdown",
             "# Release notes\n\n## New\n- **Faster** search\n- "
             "[Docs](https://example.com/docs)\n\n## Fixed\n- Crash on "
             "launch"},
            {"unicode", "Café ✓ 👋"},
            {"frequency",
             "the plan is the plan and the plan is good. we ship the plan on friday friday"},
            {"encode", "Hello, Quorvant & friends!"},
            {"hash", "hello world"},
            {"json", R"({"name":"Ana","roles":["admin","editor"],"active":true,"age":31})"},
            {"timestamp", "1767225600"},
            {"base", "255"},
            {"jwt",
             "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9."
             "eyJzdWIiOiIxMjM0IiwibmFtZSI6IkFuYSIsImlhdCI6MTc2NzIyNTYwMH0."
             "cQawTX2k2AY7T0TOtIzsQKBkulZ3Yj2o6d_2xUAHwCM"},
            {"regex", "Contact ana@example.com or ben@sample.com for access."},
            {"url",
             "https://shop.example.com/item?id=42&utm_source=news&utm_medium=email&fbclid=abc123"},
            {"hmac", "message to sign"},
            {"escape", "She said \"hi\"\nand left"},
            {"cron", "*/15 9-17 * * 1-5"},
            {"chmod", "755"},
            {"cidr", "192.168.1.0/24"},
            {"semver", "1.4.2"},
            {"curl",
             "curl -X POST https://api.example.com/v1/items -H 'Content-Type: application/json' -H "
             "'Authorization: "
             "Bearer TOKEN' -d '{\"name\":\"Lamp\"}'"},
            {"http", "404"},
            {"mime", "webp"},
            {"xml", "<note><to>Ana</to><from>Ben</from><body>Ship it</body></note>"},
            {"sql",
             "select id, name, email from users where active = 1 and created_at > '2026-01-01' "
             "order by name"},
            {"jsontypes",
             R"({"id":7,"name":"Ana","tags":["admin"],"address":{"city":"Lisbon","zip":"1100"}})"},
            {"csvjson", "name,age,city\nAna,31,Lisbon\nBen,27,Berlin\nChloe,35,Tokyo"},
            {"csv", "name,age,city\nAna,31,Lisbon\nBen,27,Berlin\nAna,31,Lisbon\nChloe,35,Tokyo"},
            {"chart", "Month,Revenue\nJan,12\nFeb,18\nMar,15\nApr,24\nMay,31"},
            {"jsonx",
             R"({"users":[{"name":"Ana","email":"ana@example.com"},{"name":"Ben","email":"ben@example.com"}]})"},
            {"yaml", R"({"name":"quorvant","version":"0.1.0","tags":["mac","tools"]})"},
            {"stats", "12, 18, 15, 24, 31, 9, 22"},
            {"color", "#0070F3"},
            {"palette", "#0070F3"},
            {"calc", "(1299 * 0.82) + 15% "},
            {"units", "5 km"},
            {"timezones", "9:00 tomorrow"},
            {"number", "1999"},
            {"random", "Ana\nBen\nChloe\nDev\nEmi\nFinn"},
            {"qr", "https://example.com"},
            {"barcode", "QUORV-2026"},
            {"invoice", "Lumen Studio → Northfield Ltd\nDesign sprint, 3, 1200\nIcon set, 1, 800"},
            {"socialcard", "Ship small, ship often."},
            {"limits",
             "Launching Quorvant today — 140 computer tools in one menu bar app. Everything runs "
             "locally. #mac "
             "#productivity"},
            {"thread",
             "Quorvant started as a weekend fix for a simple annoyance: every small task on a "
             "computer needed a "
             "different website or app. I kept a folder of bookmarks for converting, resizing and "
             "formatting, and it "
             "grew each month. So I built one small toolbox where each tool runs locally and "
             "nothing leaves the "
             "machine. Today it holds over a hundred tools. Here is what I learned building it."},
            {"hashtags", "mac productivity menu bar apps"},
            {"strength", "Sunfl0w3r&4"},
            {"encrypt", "Meet at the north entrance at 7."},
            {"totp", "QT7NVR4WZLKMA6CE"},
            {"basicauth", "anna:kiwi"},
            {"redact",
             "Ana Silva (Northwind Ltd) — ana.silva@example.com, +44 20 7946 0958, card 4242 4242 "
             "4242 4242, 12 "
             "Harbour Street, Bristol BS1 4DJ UK"},
            {"resume",
             "Ana Silva\nProduct Designer · Lisbon · ana@example.com\n\nExperience\nNorthwind — "
             "Senior Designer, "
             "2021–now\n- Redesigned checkout, lifting conversion by 18%\n\nSkills\nFigma, "
             "prototyping, user research"},
            {"write",
             "hey team, so basically the launch is gonna slip a week because QA found some stuff "
             "in checkout and we "
             "dont want to ship broken payments. new date is the 21st. sorry!"},
            {"translate", "Where is the nearest train station?"},
            {"language",
             "Ana Silva flew from Lisbon to Tokyo to meet the Lumi design team. The trip was "
             "wonderful."},
            {"speak", "Welcome to Quorvant. Everything runs on your computer."},
        };
        Table t(std::size(entries));
        for (const auto& [k, v] : entries) t.emplace(k, v);
        return t;
    }();
    return table;
}

const Table& modeSamples() {
    static const Table table = [] {
        const std::pair<std::string_view, std::string_view> entries[] = {
            {"encode.b64d", "SGVsbG8sIFF1b3J2YW50ICYgZnJpZW5kcyE="},
            {"encode.urld", "Hello%2C%20Quorvant%20%26%20friends%21"},
            {"encode.hexd", "48656c6c6f"},
            {"encode.htmld", "Fish &amp; chips &lt;3"},
            {"base.2", "11111111"},
            {"base.8", "377"},
            {"base.16", "FF"},
            {"unicode.unescape", R"(Caf\u{E9} \u{2713})"},
            {"unicode.invisible", "Hello\u200BWorld\u00A0!"},
            {"markdown.stripHTML",
             R"(<h1>Hi</h1><p>This is <b>bold</b> and <a href="#">a link</a>.</p>)"},
            {"lines.split", "apple, banana, cherry, date"},
            {"lines.unwrap",
             "This paragraph was\nhard-wrapped at a narrow\nwidth in an email.\n\nSecond "
             "paragraph\nhere."},
            {"lines.wrap",
             "This is a long line of text that keeps going well past a comfortable reading width "
             "so it needs wrapping "
             "to fit."},
            {"escape.unjson", R"("She said \"hi\"\nand left")"},
            {"semver.sort", "1.10.0\n1.2.0\n2.0.0-beta\n1.2.10\n2.0.0"},
            {"semver.compare", "1.4.2\n1.10.0"},
            {"csvjson.toCSV", R"([{"name":"Ana","age":31},{"name":"Ben","age":27}])"},
            {"yaml.toJSON", "name: quorvant\nversion: 0.1.0\ntags:\n  - mac\n  - tools"},
            {"jsonx.unflatten", R"({"user.name":"Ana","user.address.city":"Lisbon"})"},
            {"regex.escape", "price: $5.00 (approx.)"},
            {"url.utm", "https://example.com/pricing"},
            {"url.query", "https://example.com/search?q=mac+tools&page=2&sort=new"},
            {"jwt.sign", R"({"sub":"1234","name":"Ana"})"},
            {"cidr.split", "10.0.0.0/24"},
            {"number.roman", "2026"},
            {"number.prime", "360"},
            {"number.gcd", "48, 180"},
            {"number.factorial", "25"},
            {"units.temperature", "72 F"},
            {"units.mass", "150 lb"},
            {"units.data", "1.5 GB"},
            {"units.speed", "60 mph"},
            {"units.volume", "2 cups"},
            {"units.duration", "90 min"},
            {"hashtags.dedupe", "#mac #Mac #tools #productivity #tools"},
            {"hashtags.strip", "Shipping today! #mac #indiedev #launch"},
            {"hashtags.linebreaks", "First line.\n\nSecond paragraph keeps its gap on Instagram."},
            {"basicauth.decode", "Basic YW5uYTpraXdp"},
            {"write.reply", "Hi! Could you send the Q3 numbers by Friday? Thanks, Ben"},
            {"write.title",
             "We cut our build times in half by caching dependencies and running tests in "
             "parallel."},
            {"resume.check",
             "Ana Silva\nProduct designer\n\nExperience\nNorthwind — designer\n- did design stuff"},
            {"totp.code", "QT7NVR4WZLKMA6CE"},
            {"csv.filter", "name,age,city\nAna,31,Lisbon\nBen,27,Berlin\nChloe,35,Tokyo"},
            {"language.sentiment", "I love how fast this is, but the setup was a bit confusing."},
            {"timestamp.convert", "1767225600"},
        };
        Table t(std::size(entries));
        for (const auto& [k, v] : entries) t.emplace(k, v);
        return t;
    }();
    return table;
}

const Table& hints() {
    static const Table table = [] {
        const std::pair<std::string_view, std::string_view> entries[] = {
            {"imgconvert.png", "Lossless. Best for screenshots, logos and anything with text."},
            {"imgconvert.jpg", "Lossy and universal. Best for photos."},
            {"imgconvert.heic",
             "About half the size of JPEG at the same quality. Apple devices open it everywhere."},
            {"imgconvert.webp", "Small files for websites. Supports transparency."},
            {"imgconvert.tiff", "Lossless and large. For print and archiving."},
            {"imgconvert.gif", "256 colors max. Use only for simple graphics."},
            {"imgconvert.bmp", "Uncompressed. Only for old software that needs it."},
            {"imgconvert.jp2", "JPEG 2000. Used in some archives and medical imaging."},
            {"imgconvert.ico", "Windows and favicon icon. Use Icon maker for a full favicon set."},
            {"imgresize.fit", "Keeps proportions. The longer side shrinks to the size you set."},
            {"imgresize.exact", "Forces exact pixels. Choose how to handle a different shape."},
            {"imgcompress.jpg", "Re-encodes as JPEG. Transparent areas become white."},
            {"imgcompress.heic", "Smallest files. Keeps transparency."},
            {"imgtransform.trim",
             "Removes solid borders, like the white space around a scanned logo."},
            {"imgtransform.crop", "Cuts a percentage off each edge."},
            {"imgfilter.chrome", "Punchy, high-contrast color like Apple’s Chrome photo filter."},
            {"imgfilter.fade", "Muted, low-contrast color."},
            {"imgfilter.instant", "Warm, faded instant-camera look."},
            {"imgfilter.transfer", "Warm vintage tones with lifted blacks."},
            {"imgfilter.posterize", "Reduces the number of color levels for a flat, graphic look."},
            {"imgfilter.threshold", "Pure black and white, no grays."},
            {"imgfilter.halftone", "Newspaper-style dot pattern."},
            {"imgfilter.crystal", "Breaks the image into stained-glass cells."},
            {"imgfilter.duotone", "Maps shadows and highlights to two colors."},
            {"imgcombine.sprite", "One image plus CSS classes for each icon."},
            {"pdfpages.interleave",
             "Scanned all fronts, then all backs? Drop both PDFs to merge them into page order."},
            {"pdfpages.extract", "Keeps only the pages you list. Pages: 1-3, 5, 8-, odd, even."},
            {"pdfcompress.balanced", "Recompresses images only. Text stays sharp and selectable."},
            {"pdfcompress.strong",
             "Turns each page into an image. Much smaller, text no longer selectable."},
            {"pdfsecure.restrict",
             "Anyone can open it, but printing, copying or editing is blocked."},
            {"pdfstamp.bates",
             "Legal numbering: a prefix plus a running number on every page across files."},
            {"pdflayout.nup", "Several pages on one sheet, to save paper."},
            {"pdflayout.booklet", "Print double-sided, fold in half, and the pages read in order."},
            {"pdflayout.autocrop", "Removes empty margins around page content."},
            {"pdfocr.fast", "Quicker, slightly less accurate on small or messy text."},
            {"css.glass", "Frosted translucent panel (backdrop blur)."},
            {"css.neumorph", "Soft extruded look using a light and a dark shadow."},
            {"css.brutal", "Thick borders and hard offset shadow."},
            {"css.clamp", "Font size that grows smoothly between two screen widths."},
            {"css.typescale", "A set of heading sizes from a root size and ratio."},
            {"imggen.mesh", "Soft blend of four colors, like a desktop wallpaper."},
            {"audio.normalize",
             "Makes the loudest moment hit a target level. Quiet recordings get louder."},
            {"audio.silence", "Cuts pauses longer than the shortest silence you set."},
            {"audio.channels", "Mono halves the size and fixes one-ear recordings."},
            {"tones.binaural", "Two slightly different tones, one per ear. Use headphones."},
            {"tones.dtmf", "Phone keypad tones for the digits you enter."},
            {"tones.sweep", "Glides from one frequency to another. Useful for testing speakers."},
            {"video.crop",
             "Crops to the center for the chosen ratio, e.g. 9:16 for Reels and Shorts."},
            {"frames.grid", "A contact sheet of evenly spaced frames."},
            {"vision.sticker", "Cuts out the subject and adds a white outline."},
            {"vision.subjectcrop", "Crops tightly around the main subject."},
            {"analyze.horizon", "Detects how tilted the horizon is."},
            {"transcribe.srt", "Subtitles for video players and YouTube."},
            {"finance.sip", "Investing a fixed amount every month."},
            {"finance.cagr", "Average yearly growth between a start and end value."},
            {"finance.rule72", "Quick estimate of how long money takes to double."},
            {"bizcalc.ltv",
             "Lifetime value vs. cost to acquire a customer. Healthy is 3 : 1 or better."},
            {"bizcalc.runway", "Months until the money runs out at the current burn."},
            {"bizcalc.breakeven", "Units you need to sell each month to cover fixed costs."},
            {"health.tdee", "Calories you burn per day, including activity."},
            {"semver.bump", "1.4.2 → 1.4.3 (patch), 1.5.0 (minor) or 2.0.0 (major)."},
            {"jwt.verify", "Checks the signature with your secret. Nothing is sent anywhere."},
            {"password.nanoid", "Short URL-safe IDs like V1StGXR8_Z5jdHi6B-myT."},
            {"redact.label", "Replaces matches with labels like [EMAIL] instead of blocks."},
            {"awake.on", "Stops your computer sleeping until you turn it off."},
        };
        Table t(std::size(entries));
        for (const auto& [k, v] : entries) t.emplace(k, v);
        return t;
    }();
    return table;
}

std::string key(std::string_view tool, std::string_view mode) {
    std::string k(tool);
    k += '.';
    k += mode;
    return k;
}

}  // namespace

std::optional<std::string> ToolExamples::sample(std::string_view tool, std::string_view mode) {
    if (tool == "encrypt" && mode == "decrypt") return std::nullopt;
    const Table& byMode = modeSamples();
    if (auto it = byMode.find(key(tool, mode)); it != byMode.end()) {
        if (it->second.empty()) return std::nullopt;
        return std::string(it->second);
    }
    const Table& byTool = samples();
    if (auto it = byTool.find(tool); it != byTool.end() && !it->second.empty())
        return std::string(it->second);
    return std::nullopt;
}

std::map<std::string, std::string> ToolExamples::sampleParams(std::string_view tool,
                                                              std::string_view mode) {
    if (tool == "diff") return {{"other", "The quick brown fox\njumped over\nthe lazy cat."}};
    if (tool == "jsonx" && mode == "diff") {
        return {
            {"other",
             R"({"users":[{"name":"Ana","email":"ana@example.org"},{"name":"Ben","email":"ben@example.com"},)"
             R"({"name":"Chloe","email":"chloe@example.com"}]})"}};
    }
    if (tool == "regex" && (mode == "matches" || mode == "groups"))
        return {{"pattern", R"((\w+)@(\w+)\.com)"}};
    if (tool == "regex" && mode == "split") return {{"pattern", R"(\s+or\s+)"}};
    return {};
}

std::optional<std::string> ToolExamples::modeHint(std::string_view tool, std::string_view mode) {
    const Table& table = hints();
    if (auto it = table.find(key(tool, mode)); it != table.end()) return std::string(it->second);
    return std::nullopt;
}

std::vector<std::string> ToolExamples::tableKeys() {
    std::vector<std::string> keys;
    for (const Table* table : {&samples(), &modeSamples(), &hints()}) {
        for (const auto& entry : *table) keys.emplace_back(entry.first);
    }
    return keys;
}

}  // namespace quorvant
