/*
 * Turns tools that are really windows of the app into ordinary tool runs. Each constructor hands
 * the shared base a description for listing and searching the tool, and each request() maps the
 * chosen mode to a window, a mode string and whether the input's files go along. perform() is
 * common to them: it fetches the opener from AppBridge, passes the request on, and reports failure
 * as an unavailable tool. No work on files or media happens here.
 */
#include "tools/appwindows/AppWindowTools.hpp"

namespace quorvant {

ToolResult AppWindowTool::perform(const ToolInput& input, const std::string& mode, const Params&,
                                  const ToolContext&) const {
    const auto& open = AppBridge::open();
    // The opener is a callable that may be empty, and calling an empty one would fail, so it is
    // tested before the request is built.
    if (!open) throw ToolError::unavailable("This tool needs the Quorvant app.");
    Request r = request(mode);
    // Files are handed over only when the request asks for them; otherwise the window gets an
    // empty list. A false return means the window was not opened, and it becomes an error so that
    // the caller does not see "Opened.".
    if (!open(r.window, r.mode, r.passFiles ? input.files() : std::vector<Path>{})) {
        throw ToolError::unavailable("This window isn\u2019t available yet.");
    }
    // Reports only that the opener accepted the request; what the user then does in the window
    // does not come back through this result.
    return ToolResult::makeText("Opened.");
}

// Designated initialisers must follow the order in which the fields are declared, so a new field
// goes in its declared place. The mode ids are more than labels: request() compares against
// "capture", so renaming that id here alone would send area captures to the editor window.
AnnotateTool::AnnotateTool()
    : AppWindowTool(
          {.id = AnnotateTool::kId,
           .title = "Screenshot editor",
           .symbol = "pencil.tip.crop.circle",
           .category = ToolCategory::images,
           .summary =
               "Capture an area or open an image, then add arrows, boxes, text and highlights, "
               "blur or erase things, crop, and copy.",
           .keywords = {"annotate", "markup", "screenshot", "flameshot", "ksnip", "arrow",
                        "highlight", "blur", "redact", "crop", "draw on image", "erase object"},
           .modes = {{"capture", "Capture area"}, {"open", "Open image"}},
           .inputKind = InputKind::none(),
           .runsLive = false}) {}

// Only "capture" opens the capture window; "open" and any other mode lead to the annotation
// window. The mode string goes along in both cases, and so do the files, although the tool
// declares no input kind.
AppWindowTool::Request AnnotateTool::request(const std::string& mode) const {
    return {mode == "capture" ? AppBridge::Window::capture : AppBridge::Window::annotate, mode,
            true};
}

namespace {

// A fixed sample line: the input text and parameters are ignored, so nothing is opened or read to
// produce it.
std::string pdfeditPreview(std::string_view, const Params&) {
    return "contract.pdf → opens in the PDF editor";
}

}  // namespace

// Unlike the other tools here, this one declares a file input, limited to PDF, and supplies a
// preview.
PDFEditorTool::PDFEditorTool()
    : AppWindowTool(
          {.id = PDFEditorTool::kId,
           .title = "PDF editor",
           .symbol = "doc.text",
           .category = ToolCategory::pdf,
           .summary =
               "Open a PDF to highlight, underline, add text and notes, draw boxes, fill forms, "
               "and reorder, rotate or delete pages by dragging.",
           .keywords = {"edit pdf", "annotate pdf", "highlight pdf", "fill pdf form",
                        "add text to pdf", "xournal", "reorder pages", "comment"},
           .modes = {{"open", "Open"}},
           .inputKind = InputKind::files({FileType::pdf()}, false),
           .runsLive = false,
           .preview = pdfeditPreview}) {}

// With a single mode there is nothing to tell the window, so the mode string is empty; the files
// are what matter and are passed.
AppWindowTool::Request PDFEditorTool::request(const std::string&) const {
    return {AppBridge::Window::pdfEditor, "", true};
}

CalendarTool::CalendarTool()
    : AppWindowTool(
          {.id = CalendarTool::kId,
           .title = "Calendar and world clock",
           .symbol = "calendar",
           .category = ToolCategory::utilities,
           .summary =
               "A month calendar with week numbers and your upcoming events, plus clocks for the "
               "cities you pick.",
           .keywords = {"calendar", "month", "week number", "world clock", "time zones",
                        "gsimplecal", "events", "agenda"},
           .modes = {{"show", "Show"}},
           .inputKind = InputKind::none(),
           .runsLive = false}) {}

// The calendar takes no files, so whatever the input holds is dropped in perform().
AppWindowTool::Request CalendarTool::request(const std::string&) const {
    return {AppBridge::Window::calendar, "", false};
}

// These five ids travel unchanged through request() to the opener, so the receiving side has to
// recognise the same strings; the second text of each pair is the label.
RecorderTool::RecorderTool()
    : AppWindowTool(
          {.id = RecorderTool::kId,
           .title = "Recorder",
           .symbol = "record.circle",
           .category = ToolCategory::media,
           .summary =
               "Record the screen, a window, the webcam or your voice. Live dictation and meeting "
               "notes with on-device transcription and summary.",
           .keywords = {"screen recorder", "record screen", "screen capture video", "webcam",
                        "camera", "voice memo", "audio recorder", "dictation", "meeting notes",
                        "transcribe live", "loom"},
           .modes = {{"screen", "Record screen"},
                     {"webcam", "Record webcam"},
                     {"voice", "Record voice"},
                     {"dictation", "Dictation"},
                     {"meeting", "Meeting notes"}},
           .inputKind = InputKind::none(),
           .runsLive = false}) {}

// One window serves all the modes, and the mode string alone tells it what to record. Input files
// are not passed.
AppWindowTool::Request RecorderTool::request(const std::string& mode) const {
    return {AppBridge::Window::recorder, mode, false};
}

ShelfTool::ShelfTool()
    : AppWindowTool(
          {.id = ShelfTool::kId,
           .title = "Drop shelf",
           .symbol = "tray",
           .category = ToolCategory::mac,
           .summary =
               "A floating shelf to park files while you move between apps and folders. Drag in, "
               "drag out.",
           .keywords = {"shelf", "dropover", "yoink", "drag and drop", "stash files", "temporary"},
           .modes = {{"show", "Show shelf"}},
           .inputKind = InputKind::none(),
           .runsLive = false}) {}

// Files are passed even though the declared input kind is none, so a run that does carry files
// hands them to the shelf, and a run without any passes on whatever empty list the input gives.
AppWindowTool::Request ShelfTool::request(const std::string&) const {
    return {AppBridge::Window::shelf, "", true};
}

}  // namespace quorvant
