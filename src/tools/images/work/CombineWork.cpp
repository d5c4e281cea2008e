// The combine tool's work: images stitched side by side or stacked, a grid or contact sheet with
// optional name labels, a sprite sheet with its CSS, or an animated GIF.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>

#include "base/Temporary.hpp"
#include "base/WriteFailure.hpp"
#include "core/module/ModuleWork.hpp"
#include "core/tool/OutputNaming.hpp"
#include "core/util/InOrder.hpp"
#include "platform/draw/Draw.hpp"
#include "tools/design/RGB.hpp"
#include "tools/images/Gif.hpp"
#include "tools/images/ImageWork.hpp"
#include "tools/text/Slug.hpp"

namespace quorvant {

namespace {

// Text that doesn't parse as a colour gives opaque black instead of an error. A parsed colour has
// each channel, alpha included, held to 0 to 1 and rounded to the nearest level, so 0.5 becomes
// 128.
Rgba background(const std::string& text) {
    std::optional<RGB> c = RGB::parse(text);
    if (!c) return Rgba{0, 0, 0, 255};
    auto byte = [](double v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    return Rgba{byte(c->r), byte(c->g), byte(c->b), byte(c->a)};
}

// Drops the fraction, so 166.9 gives 166. The clamp comes first because converting a double beyond
// the 64-bit range is undefined, and 1e15 leaves plenty of room for adding gaps afterwards.
std::int64_t truncated(double v) {
    return static_cast<std::int64_t>(std::clamp(v, -1e15, 1e15));
}

// Brings the pictures to one common height (side by side) or width (stacked), then joins them.
// Needs at least one picture, which `combine` ensures: it takes the front of both lists and counts
// one gap fewer than there are pictures.
Path stitch(const std::vector<Image>& images, const std::vector<Path>& files, bool horizontal,
            std::int64_t gap, Rgba bg, const ToolContext& context) {
    // The common side is the smallest one among the pictures, so larger pictures shrink to meet it
    // and none is enlarged along that side.
    std::int64_t t = horizontal ? images.front().height() : images.front().width();
    for (const auto& i : images) t = std::min<std::int64_t>(t, horizontal ? i.height() : i.width());
    // Each picture's length along the row at the common side, kept fractional so the pieces add
    // up to the sheet's length; each is drawn from its truncated start to the next one's.
    std::vector<double> ends;
    double along = 0;
    for (const auto& i : images) {
        along += horizontal ? static_cast<double>(i.width()) * static_cast<double>(t) / i.height()
                            : static_cast<double>(i.height()) * static_cast<double>(t) / i.width();
        ends.push_back(along);
    }
    // Gaps lie between pictures only, with none at the outer edges, unlike the grid in `cells`.
    const std::int64_t gaps = static_cast<std::int64_t>(images.size() - 1) * gap;
    const std::int64_t length = truncated(along) + gaps;
    // Checked before any resizing, and before the sizes are narrowed to int below.
    imagework::checkCanvas(horizontal ? length : t, horizontal ? t : length);
    std::vector<Image> parts;
    std::int64_t start = 0;
    for (std::size_t k = 0; k < images.size(); ++k) {
        // Two 100 × 150 pictures and one of 50 × 100 in a row have a common height of 100 and ends
        // at 66.67, 133.33 and 183.33, so they are drawn 66, 67 and 50 wide: 183 in all, with no
        // rounding error building up. A picture so thin that its share truncates to nothing still
        // gets one pixel.
        const std::int64_t end = std::max(truncated(ends[k]), start + 1);
        const int size = static_cast<int>(end - start);
        std::optional<Image> scaled = horizontal
                                          ? Img::resize(images[k], size, static_cast<int>(t))
                                          : Img::resize(images[k], static_cast<int>(t), size);
        if (!scaled) throw ToolError::failed("Couldn\u2019t combine the images.");
        parts.push_back(*scaled);
        start = end;
    }
    std::optional<Image> sheet = Img::join(parts, horizontal, static_cast<int>(gap), bg);
    if (!sheet) throw ToolError::failed("Couldn\u2019t combine the images.");
    const ImageType png = Img::type("png");
    return imagework::writeOutput(*sheet, files.front(), "stitched", "png", png, std::nullopt,
                                  false, context);
}

// A CSS string: quotes and backslashes of a file name cannot end it early.
std::string cssString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n' || c == '\r') {
            // A CSS string can't hold a raw line break, so it is written as an escape. The space
            // ends the escape: without it, a following letter such as b would be read as one more
            // hex digit.
            out += "\\a ";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Gives the finished sheet and its CSS one base name for which both files are free, claiming the
// CSS name exclusively and publishing the sheet there without replacing anything; on a race both
// move on to the next name.
std::vector<Path> placeSprite(const Path& temp, const Path& first, const Path& folder,
                              const std::vector<std::string>& rules) {
    // Set inside the callback and used after it: on success the descriptor stays open on the empty
    // CSS file that holds the name, and the code after `publish` fills and closes it.
    int cssFd = -1;
    Path css;
    const Path sheet = OutputNaming::publish(
        temp, OutputNaming::url(first, "sprite", "png", folder),
        [&](const OutputNaming::Take& take) {
            for (int attempt = 0; attempt < 1000; ++attempt) {
                // A name counts as free only if both its png and its css are. Links aren't
                // followed, so a dangling link also counts as taken.
                const Path c = OutputNaming::url(first, "sprite", "png", folder, [](const Path& p) {
                    std::error_code ec;
                    Path pairedCss = p;
                    pairedCss.replace_extension("css");
                    return std::filesystem::exists(std::filesystem::symlink_status(p, ec)) ||
                           std::filesystem::exists(std::filesystem::symlink_status(pairedCss, ec));
                });
                css = c;
                css.replace_extension("css");
                // The look above can be out of date by now; O_EXCL makes the actual claim. If the
                // name has appeared since, the open fails with EEXIST and the loop looks for
                // another, while any other error ends the work.
                cssFd = ::open(css.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (cssFd < 0) {
                    if (errno == EEXIST) continue;
                    throw ToolError::failed(
                        withReason("Couldn\u2019t write " + css.filename().string() + ".", errno));
                }
                // The CSS name is held before the sheet is placed, so when the sheet's name is
                // lost or placing it throws, the only thing to undo is the empty CSS file made
                // here.
                bool placed = false;
                try {
                    placed = take(c);
                } catch (...) {
                    ::close(cssFd);
                    ::unlink(css.c_str());
                    throw;
                }
                if (placed) return c;
                ::close(cssFd);
                ::unlink(css.c_str());
                cssFd = -1;
            }
            throw ToolError::failed("Couldn\u2019t write the sprite sheet.");
        });
    // The rules can be written only now, since they name the sheet and its final name comes from
    // `publish`. The name has no folder, so the CSS finds its sheet as long as the two stay side
    // by side.
    std::string text = ".sprite { background-image: url(" + cssString(sheet.filename().string()) +
                       "); background-repeat: no-repeat; display: inline-block; }\n";
    for (std::size_t i = 0; i < rules.size(); ++i) text += (i ? "\n" : "") + rules[i];
    std::size_t done = 0;
    int err = 0;
    // A write may take only part of the text, so the loop goes on from what was accepted. One that
    // accepts nothing counts as an I/O error, which keeps the loop from spinning for ever.
    while (done < text.size()) {
        const ssize_t n = ::write(cssFd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // EINVAL means the file can't be synced where it lies, which is not a failed write. The close
    // runs in either case, since it too can report a late write error, but the first error is the
    // one kept.
    if (err == 0 && ::fsync(cssFd) != 0 && errno != EINVAL) err = errno;
    if (::close(cssFd) != 0 && err == 0) err = errno;
    if (err != 0) {
        // A sheet without its rules is no output: neither stays.
        ::unlink(css.c_str());
        ::unlink(sheet.c_str());
        throw ToolError::failed(
            withReason("Couldn\u2019t write " + css.filename().string() + ".", err));
    }
    return {sheet, css};
}

std::vector<Path> cells(const std::vector<Image>& images, const std::vector<Path>& files,
                        bool sprite, std::int64_t cell, std::int64_t gap, Rgba bg, bool labels,
                        std::int64_t cols, const ToolContext& context) {
    const auto n = static_cast<std::int64_t>(images.size());
    // At least one column and no more than there are pictures, so the division below can't be by
    // zero and no column stays empty. Five pictures in 3 columns take 2 rows.
    const std::int64_t columns = std::min(std::max<std::int64_t>(cols, 1), n);
    const std::int64_t rows = (n + columns - 1) / columns;
    if (sprite) gap = 0;
    const double band = !sprite && labels ? 0.14 * static_cast<double>(cell) : 0;
    const std::int64_t tileH = truncated(static_cast<double>(cell) + band);
    // Gaps run around the outside as well as between tiles. With 5 pictures, 3 columns, cell 200,
    // gap 10 and labels, a tile is 228 high, so the sheet is 3 × 200 + 4 × 10 = 640 wide and 2 ×
    // 228 + 3 × 10 = 486 high.
    const std::int64_t W = columns * cell + (columns + 1) * gap;
    const std::int64_t H = rows * tileH + (rows + 1) * gap;
    imagework::checkCanvas(W, H);
    const Rgba fill = sprite ? Rgba{0, 0, 0, 0} : bg;
    std::vector<Image> tiles;
    std::vector<std::string> rules;
    for (std::int64_t i = 0; i < n; ++i) {
        context.checkCancelled();
        const Image& image = images[static_cast<std::size_t>(i)];
        const double w = image.width(), h = image.height(), c = static_cast<double>(cell);
        // The smaller ratio fits the whole picture in the cell, and a small picture is enlarged to
        // it. A 300 × 200 picture in a cell of 150 becomes 150 × 100, set 0 across and 25 down.
        // The offsets are worked out from the cell and not the tile's height, which leaves the
        // label band free.
        const double fit = std::min(c / w, c / h);
        const int dw = std::max(1, static_cast<int>(std::lround(w * fit)));
        const int dh = std::max(1, static_cast<int>(std::lround(h * fit)));
        std::optional<Image> scaled = Img::resize(image, dw, dh);
        std::optional<Image> tile =
            scaled ? Img::compose(*scaled, cell, tileH, fill, std::llround((c - w * fit) / 2),
                                  std::llround((c - h * fit) / 2))
                   : std::nullopt;
        if (!tile) throw ToolError::failed("Couldn\u2019t combine the images.");
        tiles.push_back(*tile);
        if (sprite) {
            // The offsets count cells alone, which holds because a sprite sheet has neither gap
            // nor band. With 3 columns of 64 pixels, picture 4 is in column 1 of row 1, so its
            // position is -64px -64px.
            const std::int64_t left = (i % columns) * cell, top = (i / columns) * cell;
            const std::string name = dashSlug(files[static_cast<std::size_t>(i)].stem().string());
            rules.push_back(".sprite-" + name + " { width: " + std::to_string(cell) +
                            "px; height: " + std::to_string(cell) + "px; background-position: -" +
                            std::to_string(left) + "px -" + std::to_string(top) + "px; }");
        }
    }
    std::optional<Image> sheet = Img::tile(tiles, static_cast<int>(columns), static_cast<int>(gap),
                                           sprite ? Rgba{0, 0, 0, 0} : bg);
    if (!sheet) throw ToolError::failed("Couldn\u2019t combine the images.");
    if (band > 0) {
        // One strip of labels per row, laid over the band under its cells: a long name runs on
        // past its cell rather than being cut.
        const int bandH = static_cast<int>(tileH - cell);
        // With the sizes above, row 1's strip starts at 10 + 238 + 200 = 448 and is 28 high,
        // ending at 476, just above the bottom gap of 10.
        for (std::int64_t row = 0; row < rows; ++row) {
            Canvas strip(static_cast<int>(W), bandH);
            for (std::int64_t col = 0; col < columns; ++col) {
                const std::int64_t i = row * columns + col;
                // The last row may have fewer pictures than columns.
                if (i >= n) break;
                Draw::text(strip, files[static_cast<std::size_t>(i)].stem().string(),
                           static_cast<double>(gap + col * (cell + gap)), 0.15 * band, 0.55 * band,
                           DrawColor{0.2, 0.2, 0.2, 1}, 0.3, false);
            }
            const Image labels = Img::fromRgba(strip.width(), strip.height(), strip.rgba());
            sheet =
                Img::overlay(*sheet, labels, 0, static_cast<int>(gap + row * (tileH + gap) + cell));
        }
    }
    const ImageType png = Img::type("png");
    if (!sprite)
        return {imagework::writeOutput(*sheet, files.front(), "grid", "png", png, std::nullopt,
                                       false, context)};
    // The temporary file is made in the output's own folder, so the finished sheet needn't cross
    // file systems to reach its final name.
    const Path folder = OutputNaming::folderFor(files.front(), context.outputDirectory);
    std::string temp = temporary::pattern(folder);
    // Fills in the pattern in place, so `temp` holds the real name from here on. The file is
    // created readable by its owner alone, hence the change of mode; the descriptor is then closed
    // because the picture is written by path.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw ToolError::failed(
            withReason("Couldn\u2019t write to " + folder.string() + ".", errno));
    ::fchmod(fd, 0644);
    ::close(fd);
    try {
        // In the first picture's colours, as the sheets written by `writeOutput`.
        Img::write(Img::inProfileOf(files.front(), *sheet), temp, png, std::nullopt, false,
                   context.stop, files.front().stem().string() + "-sprite.png");
        // Catches a stop that came during the write, before anything appears under a final name.
        context.checkCancelled();
        return placeSprite(temp, files.front(), folder, rules);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

Path animate(const std::vector<Image>& images, const std::vector<Path>& files, std::int64_t cell,
             double delayMs, const ToolContext& context) {
    const Path folder = OutputNaming::folderFor(files.front(), context.outputDirectory);
    std::string temp = temporary::pattern(folder);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) throw ToolError::failed(withReason("Couldn\u2019t create GIF.", errno));
    ::fchmod(fd, 0644);
    ::close(fd);
    try {
        // The delay arrives in milliseconds and is passed on divided by 1000, so 250 becomes 0.25.
        // The cell is capped at 2^30 to fit an int.
        GIF::write(images, temp, delayMs / 1000,
                   static_cast<int>(std::min<std::int64_t>(cell, 1 << 30)), 0, context.stop);
        context.checkCancelled();
        return OutputNaming::placeNew(temp, files.front(), "animated", "gif", folder);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

ToolResult combine(const ToolInput& input, const std::string& mode, const Params& params,
                   const ToolContext& context) {
    const std::vector<Path> files =
        input.kind() == ToolInput::Kind::files ? input.files() : std::vector<Path>{};
    // An animation needs two pictures and the other modes accept one. The functions below rely on
    // this, as they take the first file without checking.
    if (files.size() < (mode == "gif" ? 2u : 1u))
        throw ToolError::invalidInput("Add at least two images.");
    const bool full = mode == "horizontal" || mode == "vertical";
    const std::int64_t cell = full ? 0 : params.integer("cell");
    if (!full && cell < 1) throw ToolError::invalidInput("The cell size must be at least 1 pixel.");
    // A cell past the budget on its own is refused before any product of sizes is formed.
    if (!full && cell > Img::kPixelBudget) imagework::checkCanvas(cell, cell);
    const int maxPixel = static_cast<int>(std::min<std::int64_t>(cell, 1 << 30));
    // Full size for stitching (decoded as the sheet is written); cell-sized ones are decoded
    // now, a few files at a time, so a sheet of many photos holds only small pictures.
    std::vector<Image> images = inOrder<Image>(
        files.size(), full ? 1 : threadsFor(files.size(), 4),
        [&](std::size_t i) {
            return full ? Img::load(files[i])
                        : Img::decoded(Img::load(files[i], maxPixel), files[i]);
        },
        [&] { context.checkCancelled(); });
    // Any gap past the budget's side makes a refused canvas; kept there so sums stay exact.
    // A sprite sheet's cells touch, and an animation's frames have no gap.
    const std::int64_t gap =
        mode == "sprite" || mode == "gif"
            ? 0
            : std::clamp<std::int64_t>(params.integer("gap"), 0, Img::kPixelBudget);
    // A sprite sheet is clear behind its cells, and an animation has none.
    const Rgba bg = mode == "sprite" || mode == "gif" ? Rgba{0, 0, 0, 0} : background(params["bg"]);
    if (full) {
        return ToolResult::makeFiles(
            {stitch(images, files, mode == "horizontal", gap, bg, context)});
    }
    if (mode == "grid" || mode == "sprite")
        return ToolResult::makeFiles(cells(images, files, mode == "sprite", cell, gap, bg,
                                           mode == "grid" && params.flag("labels"),
                                           params.integer("cols"), context));
    if (mode == "gif")
        return ToolResult::makeFiles(
            {animate(images, files, cell, imagework::number(params, "delay"), context)});
    throw ToolError::unknownMode(mode);
}

}  // namespace

}  // namespace quorvant

// One function serves all five modes and tells them apart by these names, so they must match the
// strings compared in `combine`. A mode listed here without a branch there would end in the
// unknown mode error.
QUORVANT_MODULE_WORK("imgcombine", {"horizontal", quorvant::combine},
                     {"vertical", quorvant::combine}, {"grid", quorvant::combine},
                     {"sprite", quorvant::combine}, {"gif", quorvant::combine});
