#!/usr/bin/env python3
"""An allocation failure is never taken for an ordinary failure, nor for a success.

Reads every source under src/ and names each handler that catches everything (`catch (...)`)
or every standard exception (`catch (const std::exception&)`) when neither an earlier handler of
the same try catches std::bad_alloc nor the handler itself passes it on (a bare `throw;`, the
exception kept whole, or an out-of-memory status). Such a
handler would turn a run out of memory into "unreadable" or "absent", or into a result made of
what was read so far. Exits 1 when it finds one.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
# (file, a piece of the code just before the handler): why failing there, even for want of
# memory, changes no result. Each is work done on the side, whose failure the run can ignore.
ALLOWED = {
    ("src/base/Temporary.cpp", "u.heldCount.store"): "folders held open only to tidy up faster",
    ("src/base/Temporary.cpp", "o.pid == s.pid"): "tidying up after the run, never its result",
    ("src/base/Temporary.cpp", "removeWhere(folder, false, stale)"): "tidying up others' leftovers",
    ("src/core/module/ToolModules.cpp", "stream_.sizeHint()"): "a size hint, only for reserving",
    ("src/core/module/ToolModules.cpp", "->report(fraction)"): "progress, only shown",
    ("src/core/module/ToolModules.cpp", "published::note(Path"): "a C entry: a name noted only to tidy up after a forced end",
    ("src/base/PublishedItems.cpp", "std::memory_order_relaxed)) {"): "a name noted only to tidy up after a forced end",
    ("src/platform/media/recording/RecordingModule.cpp", "delete static_cast<Capture*>"): "a C entry closing",
    ("src/platform/media/recording/RecordingModule.cpp", "SoundSink*>(sound);"): "a C entry closing",
    ("src/platform/ocr/OcrModule.cpp", "setMsgSeverity"): "silencing a library's messages",
    ("src/platform/vision/VisionTable.cpp", "LOG_LEVEL_SILENT"): "silencing a library's messages",
    ("src/core/module/ModuleWork.cpp", "lists.toolModes.data()};"): "a C entry: no table, and the module is unavailable",
    # The desktop program: side actions on its own threads or behind C entries, where an
    # exception thrown on would end the program; each leaves things as they were, telling nothing
    # done that was not.
    ("src/app/AppDelegate.cpp", "capture(mode, std::move(stop))"): "a capture ends as after Escape",
    ("src/app/AppDelegate.cpp", "WindowTool::apply(layout)"): "a hot key's window layout, left undone",
    ("src/app/ScreenOverlay.cpp", "withFile(argument"): "a capture ends as after Escape",
    ("src/app/annotate/EditorWindows.cpp", "EditorModel::load(shot->file())"): "a capture ends as after Escape",
    ("src/app/annotate/EditorModel.cpp", "Format_ARGB32_Premultiplied"): "no picture, as for an unreadable one",
    ("src/app/onboarding/OnboardingModel.cpp", "login_.set(openAtLogin_)"): "the tour ends all the same",
    ("src/app/recorder/AudioRecording.cpp", "setup.file->write"): "the recording says its file failed",
    ("src/app/recorder/AudioRecording.cpp", "recognizer->feed"): "the transcript ends there, the sound goes on",
    ("src/app/recorder/AudioRecording.cpp", "recognizer->finish()"): "the transcript ends there",
    ("src/app/recorder/AudioRecording.cpp", "setup.file->finish()"): "the recording says its file failed",
    ("src/app/results/RegexHighlight.cpp", "regex::GroupText::offsetsOnly"): "no highlight, only a view",
    ("src/app/scanner/ScannerModel.cpp", "state.library->devices()"): "no scanners listed, asked again",
    ("src/app/scanner/ScannerModel.cpp", "known = state.known.emplace"): "a scanner without a feeder, asked again",
    ("src/app/toolpage/ToolRunner.cpp", "chooseVisual(result->text())"): "the raw text shown, not a view",
    ("src/app/windows/WindowKit.cpp", "o->written.emplace_back"): "a C entry: the window's run failed",
    ("src/app/windows/WindowKit.hpp", "return work();"): "noexcept: a C entry's fallback",
    ("src/app/windows/WindowModules.cpp", "modules.onKeep"): "a C entry: the window starts afresh",
    ("src/app/windows/WindowModules.cpp", "revealInFiles"): "a C entry: the file manager isn't asked",
    ("src/app/windows/WindowModules.cpp", "failureMessage(e)"): "a C entry: the module says its own words",
    ("src/app/windows/WindowModules.cpp", "failed = true;"): "a C entry: the run is told as failed",
    ("src/platform/regex/icu/Regex.cpp", "Regex(compile(pattern, options))"): "noexcept: whether a pattern compiles",
    ("src/platform/regex/RegexForward.cpp", "Regex(compile(pattern, options))"): "noexcept: whether a pattern compiles",
}

CATCH = re.compile(r"\bcatch\s*\(")
WIDE = re.compile(r"^\s*(\.\.\.|(const\s+)?std::exception\s*&\s*\w*)\s*$")
MEMORY = re.compile(r"^\s*(const\s+)?std::bad_alloc\s*&\s*\w*\s*$")
# A bare throw, an exception kept whole for later, or an allocation failure told as such.
PASSES_ON = re.compile(r"\bthrow\s*;|\bcurrent_exception\b|\bseam::caught\b|\bfailureMessage\b|\bfailureText\b|_NO_MEMORY\b|_OUT_OF_MEMORY\b")


def without_comments_and_strings(text):
    """The text with comments, string and character literals blanked, lines kept in place."""
    out = []
    i, n = 0, len(text)
    while i < n:
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append("".join(c if c == "\n" else " " for c in text[i:end]))
            i = end
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delimiter = text[i + 2 : open_paren]
            end = text.find(")" + delimiter + '"', open_paren)
            end = n if end < 0 else end + len(delimiter) + 2
            out.append("".join(c if c == "\n" else " " for c in text[i:end]))
            i = end
        elif text[i] in "\"'" and not (text[i] == "'" and i and text[i - 1].isalnum()):
            quote = text[i]
            j = i + 1
            while j < n and text[j] != quote and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(quote + " " * (j - i - 1) + quote)
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def matching(text, i, opening, closing):
    """The index just past the bracket that closes the one at i."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == opening:
            depth += 1
        elif text[j] == closing:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def handlers(text):
    """Yields (offset, what is caught, body, whether an earlier handler of its try takes bad_alloc)."""
    chain_end = -1
    memory_first = False
    for match in CATCH.finditer(text):
        start = match.start()
        caught_end = matching(text, match.end() - 1, "(", ")")
        caught = text[match.end() : caught_end - 1]
        body_start = text.find("{", caught_end)
        body_end = matching(text, body_start, "{", "}")
        # A handler right after the previous one's body belongs to the same try.
        if not (chain_end >= 0 and text[chain_end:start].strip() == ""):
            memory_first = False
        yield start, caught, text[body_start:body_end], memory_first
        memory_first = memory_first or bool(MEMORY.match(caught))
        chain_end = body_end


failures = 0
for path in sorted((root / "src").rglob("*")):
    if path.suffix not in (".cpp", ".hpp", ".h") or not path.is_file():
        continue
    name = path.relative_to(root).as_posix()
    source = path.read_text(encoding="utf-8", errors="replace")
    text = without_comments_and_strings(source)
    for offset, caught, body, memory_first in handlers(text):
        if not WIDE.match(caught) or memory_first or PASSES_ON.search(body):
            continue
        before = source[max(0, offset - 400) : offset]
        if any(file == name and piece in before for file, piece in ALLOWED):
            continue
        line = text.count("\n", 0, offset) + 1
        print(f"{name}:{line}: catch ({caught.strip()}) takes an allocation failure in")
        failures += 1
if failures:
    print(f"{failures} handlers take std::bad_alloc as an ordinary failure: catch it first and throw it on")
    sys.exit(1)
print("every wide handler leaves an allocation failure to its callers")
