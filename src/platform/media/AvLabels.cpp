// Text on pictures through FFmpeg's drawtext filter, so labels need no drawing library of their
// own.
#include <cstring>

#include "base/ToolError.hpp"
#include "platform/media/Av.hpp"
#include "platform/media/AvCommon.hpp"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
}

namespace quorvant::av {

using namespace detail;

namespace {

// Draws text labels onto an RGBA picture in place by sending it as a single frame through a chain
// of FFmpeg filters. drawLabels builds the chain from a source through one drawtext filter per
// label to a sink, pushes the frame in, takes the result out and copies it back over the picture.
// The chain must be fully linked and configured before the frame goes in. FFmpeg's failures leave
// through cannotDraw, and since the copy back is the last step, a throw leaves the picture
// unchanged.
[[noreturn]] void cannotDraw(int rc) {
    fail("Couldn\u2019t draw the labels", rc);
}

}  // namespace

// Labels are drawn in their order, so a later one covers an earlier one where they overlap. With
// no labels the picture isn't even checked.
void drawLabels(Image& image, const std::vector<Label>& labels) {
    if (labels.empty()) return;
    silenceLog();
    // The row copies below rely on exactly four bytes a pixel.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        throw ToolError::failed("Couldn\u2019t draw the labels.");
    Graph graph(avfilter_graph_alloc());
    if (!graph) throw std::bad_alloc();
    graph->nb_threads = 1;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    const std::string args = "video_size=" + std::to_string(image.width) + "x" +
                             std::to_string(image.height) +
                             ":pix_fmt=" + std::to_string(AV_PIX_FMT_RGBA) + ":time_base=1/1";
    int rc = avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in",
                                          args.c_str(), nullptr, graph.get());
    if (rc < 0) cannotDraw(rc);
    rc = avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr,
                                      nullptr, graph.get());
    if (rc < 0) cannotDraw(rc);
    const AVFilter* drawtext = avfilter_get_by_name("drawtext");
    if (!drawtext) throw ToolError::unavailable("Labels can\u2019t be drawn here.");
    AVFilterContext* previous = source;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const Label& l = labels[i];
        // Allocated but not yet initialized, since the options have to be set before
        // avfilter_init_str.
        AVFilterContext* text = avfilter_graph_alloc_filter(graph.get(), drawtext,
                                                            ("label" + std::to_string(i)).c_str());
        if (!text) throw std::bad_alloc();
        // Options are set one by one, so the text is taken as it is, never parsed as a filter.
        av_opt_set(text, "text", l.text.c_str(), AV_OPT_SEARCH_CHILDREN);
        // Without this, drawtext would expand sequences such as %{pts} in a label instead of
        // drawing them.
        av_opt_set(text, "expansion", "none", AV_OPT_SEARCH_CHILDREN);
        av_opt_set(text, "font", "Sans:weight=180", AV_OPT_SEARCH_CHILDREN);
        // Sizes of zero or less are raised to 1.
        av_opt_set_int(text, "fontsize", std::max(1, l.size), AV_OPT_SEARCH_CHILDREN);
        av_opt_set(text, "fontcolor", "white@0.9", AV_OPT_SEARCH_CHILDREN);
        av_opt_set(text, "x", std::to_string(l.x).c_str(), AV_OPT_SEARCH_CHILDREN);
        // An expression: drawtext puts the text's height in for th, so bottom is where the text
        // ends. With a bottom of 100 and text 20 pixels high, y is 80.
        av_opt_set(text, "y", (std::to_string(l.bottom) + "-th").c_str(), AV_OPT_SEARCH_CHILDREN);
        rc = avfilter_init_str(text, nullptr);
        if (rc < 0) cannotDraw(rc);
        rc = avfilter_link(previous, 0, text, 0);
        if (rc < 0) cannotDraw(rc);
        previous = text;
    }
    // Closes the chain after the last label, the only filter whose output is still open.
    rc = avfilter_link(previous, 0, sink, 0);
    if (rc < 0) cannotDraw(rc);
    rc = avfilter_graph_config(graph.get(), nullptr);
    if (rc < 0) cannotDraw(rc);

    Frame frame = makeFrame();
    frame->width = image.width;
    frame->height = image.height;
    frame->format = AV_PIX_FMT_RGBA;
    frame->pts = 0;
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        std::memcpy(frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0],
                    image.rgba.data() + static_cast<std::size_t>(y) * row, row);
    rc = av_buffersrc_add_frame_flags(source, frame.get(), 0);
    if (rc < 0) cannotDraw(rc);
    // Ends the input, so no filter waits for a further frame before giving out this one.
    rc = av_buffersrc_add_frame_flags(source, nullptr, 0);
    if (rc < 0) cannotDraw(rc);
    Frame drawn = makeFrame();
    rc = av_buffersink_get_frame(sink, drawn.get());
    if (rc < 0) cannotDraw(rc);
    // The sink itself demands no format or size, so both are checked before the rows are copied
    // with the picture's own measures.
    if (drawn->width != image.width || drawn->height != image.height ||
        drawn->format != AV_PIX_FMT_RGBA)
        throw ToolError::failed("Couldn\u2019t draw the labels.");
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.rgba.data() + static_cast<std::size_t>(y) * row,
                    drawn->data[0] + static_cast<std::ptrdiff_t>(y) * drawn->linesize[0], row);
}

}  // namespace quorvant::av
