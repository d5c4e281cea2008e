// The video-frames tool's work: a GIF, a folder of frames, a thumbnail grid or a poster frame.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/module/ModuleWork.hpp"
#include "platform/media/Av.hpp"
#include "tools/media/FramesPlan.hpp"
#include "tools/media/Media.hpp"
#include "tools/media/MediaTools.hpp"
#include "tools/media/MediaWork.hpp"

namespace quorvant {

namespace {

using mediawork::Scratch;

// Pixels between grid cells and around the outer edge; labels are inset from their cell by the
// same amount.
constexpr int kGap = 6;
constexpr double kJpegQuality = 0.85;

// A width from a parameter: 0 (no limit) when unreadable, not positive or past any real size.
int widthLimit(double w) {
    if (!(w > 0) || !std::isfinite(w)) return 0;
    // The upper bound is tested before the cast, since converting a double beyond int's range is
    // undefined. A width such as 0.5 would truncate to 0 and then mean "no limit", so it is raised
    // to 1.
    return w >= 1e6 ? 0 : std::max(1, static_cast<int>(w));
}

// Draws `frame` scaled into the cell at (x, y) of the canvas, top-down.
void place(av::Image& canvas, const av::Image& frame, int x, int y, int cw, int ch) {
    // Takes the nearest source pixel without blending. Row 99 of a 100-row cell reads row 99 × 200
    // / 100 = 198 of a 200-row frame, so the index stays inside the frame. The products are 64-bit
    // to avoid overflow. The caller must make sure the cell lies within the canvas.
    for (int row = 0; row < ch; ++row) {
        const int sy = static_cast<int>(static_cast<std::int64_t>(row) * frame.height / ch);
        for (int col = 0; col < cw; ++col) {
            const int sx = static_cast<int>(static_cast<std::int64_t>(col) * frame.width / cw);
            const std::size_t from = (static_cast<std::size_t>(sy) * frame.width + sx) * 4;
            const std::size_t to =
                (static_cast<std::size_t>(y + row) * canvas.width + (x + col)) * 4;
            // Copies all four bytes, then forces alpha to opaque so that a frame's transparency
            // doesn't reach the canvas.
            std::memcpy(&canvas.rgba[to], &frame.rgba[from], 4);
            canvas.rgba[to + 3] = 255;
        }
    }
}

// Saves a single frame as a PNG. A time that can't be read counts as 0, and one past the end is
// pulled back inside the clip by clampTime.
Path poster(av::FrameReader& reader, const Path& file, const Params& params,
            const ToolContext& context) {
    const double at = clampTime(Media::seconds(params["at"]).value_or(0), reader.duration());
    const av::Image frame = reader.frameAt(at);
    Scratch scratch(mediawork::outputFolder(file, context), Scratch::Kind::file);
    av::writePng(scratch.path(), mediawork::shownName(file, "frame", "png", context), frame);
    context.checkCancelled();
    return scratch.place(file, "frame", "png", context);
}

// Decodes evenly spaced frames, lays them out on one canvas, labels each with its time and saves a
// JPEG. All the frames stay in memory until the canvas is drawn, which the limit of 100 and the
// early canvas check keep in bounds.
Path grid(av::FrameReader& reader, const Path& file, const Params& params,
          const ToolContext& context) {
    const std::int64_t count = params.integer("count");
    if (count < 1) throw ToolError::invalidInput("A grid needs at least 1 frame.");
    if (count > 100) throw ToolError::invalidInput("A grid holds at most 100 frames.");
    const int w = widthLimit(params.number("width"));
    // The same limit applies to width and height, so a tall video is bounded too; 0 leaves both
    // unlimited.
    reader.setMaxSize(w, w);
    const double duration = reader.duration();
    std::vector<av::Image> frames;
    const GridLayout layout = gridLayout(static_cast<int>(count));
    int fw = 0, fh = 0;
    std::int64_t cw = 0, ch = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        context.checkCancelled();
        // Each frame comes from the middle of its share of the clip: four frames over 60 s are
        // taken at 7.5, 22.5, 37.5 and 52.5 s. This avoids the very start and end.
        const double t = (static_cast<double>(i) + 0.5) * duration / static_cast<double>(count);
        frames.push_back(reader.frameAt(clampTime(t, duration)));
        if (i == 0) {
            // The cell size is the first frame's; the canvas is checked before more are decoded.
            fw = frames.front().width;
            fh = frames.front().height;
            // There is one more gap than there are columns: three columns of 320 px give 960 + 4 ×
            // 6 = 984. The sums are 64-bit so that the product can be compared with the limit
            // before anything is narrowed to int.
            cw = std::int64_t{layout.columns} * fw + (layout.columns + 1) * kGap;
            ch = std::int64_t{layout.rows} * fh + (layout.rows + 1) * kGap;
            if (cw * ch > av::kMaxPixels)
                throw ToolError::invalidInput(
                    "The grid would be too large. Lower the width or the number of frames.");
        }
        context.report(static_cast<double>(i + 1) / static_cast<double>(count));
    }
    av::Image canvas;
    canvas.width = static_cast<int>(std::max<std::int64_t>(1, cw));
    canvas.height = static_cast<int>(std::max<std::int64_t>(1, ch));
    // Grey 0.05, opaque.
    canvas.rgba.assign(static_cast<std::size_t>(canvas.width) * canvas.height * 4, 13);
    // The fill above also set alpha to 13, since 0.05 × 255 rounds to that, so every fourth byte
    // is raised to 255.
    for (std::size_t p = 3; p < canvas.rgba.size(); p += 4) canvas.rgba[p] = 255;
    std::vector<av::Label> labels;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Cells fill from left to right, then down. With three columns, index 4 is column 1, row
        // 1, and at a cell width of 320 its x is 6 + 326 = 332.
        const int column = static_cast<int>(i) % layout.columns;
        const int row = static_cast<int>(i) / layout.columns;
        const int x = kGap + column * (fw + kGap), y = kGap + row * (fh + kGap);
        // A later frame of a different size is scaled to the first one's cell, so the layout
        // holds.
        place(canvas, frames[i], x, y, fw, fh);
        // The cell's time, unclamped, 6 px in from its left and bottom edges.
        const double t = (static_cast<double>(i) + 0.5) * duration / static_cast<double>(count);
        // The last value is 8% of the cell height, rounded: 180 px gives 14.
        labels.push_back(
            {Media::hms(t), x + kGap, y + fh - kGap, static_cast<int>(std::lround(0.08 * fh))});
    }
    // Labels are drawn after all the frames, so no frame can cover one.
    av::drawLabels(canvas, labels);
    Scratch scratch(mediawork::outputFolder(file, context), Scratch::Kind::file);
    av::writeJpeg(scratch.path(), mediawork::shownName(file, "thumbnails", "jpg", context), canvas,
                  kJpegQuality);
    context.checkCancelled();
    return scratch.place(file, "thumbnails", "jpg", context);
}

// Serves the GIF and the folder of frames from the same list of times. The GIF is one scratch
// file, while the frames go into a scratch folder that is placed as a whole, so a stop midway
// leaves no half-filled result.
Path range(av::FrameReader& reader, const Path& file, const std::string& mode, const Params& params,
           const ToolContext& context) {
    const bool gif = mode == "gif";
    const std::vector<double> times = frameTimes(params, reader.duration(), gif);
    // Repeats the fallback in frameTimes, where NaN or anything below 1 counts as 1, so the GIF's
    // frame delay of 1 / fps matches the spacing of the times. Infinity has already been refused
    // there.
    const double fps = std::max(1.0, params.number("fps") >= 1 ? params.number("fps") : 1.0);
    // A double, so the GIF's byte estimate can't overflow. 50 frames of 480 × 270 at 4 bytes a
    // pixel come to 25,920,000 bytes.
    const auto n = static_cast<double>(times.size());
    const Path folder = mediawork::outputFolder(file, context);
    if (gif) {
        const int w = widthLimit(params.number("width"));
        // The width is the real limit, and the height may reach four times as much. From 250,000
        // up, where 4 × w would reach a million, the height is left unlimited.
        reader.setMaxSize(w, w > 0 && w < 250'000 ? 4 * w : 0);
        Scratch scratch(folder, Scratch::Kind::file);
        av::GifWriter writer(scratch.path(), mediawork::shownName(file, "clip", "gif", context),
                             1 / fps);
        for (std::size_t k = 0; k < times.size(); ++k) {
            context.checkCancelled();
            // The times may run past the clip, so each is clamped before decoding; several late
            // ones can then show the same frame.
            const av::Image frame = reader.frameAt(clampTime(times[k], reader.duration()));
            // Every frame waits in memory until the palette is made from all of them.
            if (k == 0 && static_cast<double>(frame.width) * frame.height * 4 * n >
                              static_cast<double>(av::kMaxFrameBytes))
                throw ToolError::invalidInput(
                    "The GIF would be too large. Shorten the range, lower the FPS or the width.");
            writer.add(frame);
            context.report(static_cast<double>(k + 1) / n);
        }
        // Must come before place, because the frames have only been collected until now.
        writer.finish();
        context.checkCancelled();
        return scratch.place(file, "clip", "gif", context);
    }
    Scratch scratch(folder, Scratch::Kind::folder);
    // A folder has no extension, hence the empty string. The files are written inside the scratch
    // folder, but the name passed along with each is built on the final folder's name.
    const std::string shown = mediawork::shownName(file, "frames", std::string(), context);
    for (std::size_t k = 0; k < times.size(); ++k) {
        context.checkCancelled();
        const av::Image frame = reader.frameAt(clampTime(times[k], reader.duration()));
        char name[32];
        // Numbers start at 1 and are padded to four digits, so names sort in frame order up to
        // 9999. Even a 20-digit number fits the buffer: 6 + 20 + 4 characters and the terminator
        // make 31.
        std::snprintf(name, sizeof name, "frame-%04zu.png", k + 1);
        av::writePng(scratch.path() / name, shown + "/" + name, frame);
        context.report(static_cast<double>(k + 1) / n);
    }
    return scratch.place(file, "frames", std::string(), context);
}

// Opens one reader on the first file and hands it to the chosen mode, so the size limits set there
// affect this run alone. A Stopped from any of the modes becomes Cancelled here.
ToolResult performFrames(const ToolInput& input, const std::string& mode, const Params& given,
                         const ToolContext& context) {
    static const VideoFrames tool;
    const Params params = tool.mergedParams(given);
    if (input.files().empty()) throw ToolError::invalidInput("Add a video.");
    const Path& file = input.files().front();
    av::FrameReader reader(file);
    try {
        if (mode == "poster") return ToolResult::makeFiles({poster(reader, file, params, context)});
        if (mode == "grid") return ToolResult::makeFiles({grid(reader, file, params, context)});
        // Every mode other than poster and grid ends up here, and range treats whatever isn't
        // "gif" as a folder of frames.
        return ToolResult::makeFiles({range(reader, file, mode, params, context)});
    } catch (const av::Stopped&) {
        throw Cancelled();
    }
}

}  // namespace

}  // namespace quorvant

QUORVANT_MODULE_WORK("frames", {"gif", quorvant::performFrames},
                     {"frames", quorvant::performFrames}, {"grid", quorvant::performFrames},
                     {"poster", quorvant::performFrames});
