#!/usr/bin/env python3
"""Every file tool's every mode, under the sanitizers: no sanitizer report; exit 0 means what it
wrote passes an outside judge (qpdf, identify, libvips, ffprobe, unzip, bsdtar, xmllint), holds
something (pages, a stream, frames, files) and keeps every fact the judges count that the table of
exceptions does not let the mode change (facts.py); exit 1 means exactly one sentence on standard
error, and only where the table of refusals says the mode may refuse that input.

Every run takes every mode over the richest input of each kind it accepts (a PDF with outline,
destinations, labels, links and a filled form; the same protected; a multi-page TIFF; an
animation; a picture with every metadata slot filled; 5.1 sound and video) and over every empty
input it accepts (a PDF of no pages, a sound of no samples, files of no bytes, a one-word text, a
1×1 picture). This program runs the empty inputs and, on top, SWEEP_PAIRS pairs (40 unless set)
drawn at random from all pairs of a mode and a corpus file; conservation_sweep.py runs the rich
inputs. The seed is printed; SWEEP_SEED repeats a run, SWEEP_ALL=1 runs every pair (give it
SWEEP_SECONDS too: a sweep that runs out of time fails). Tools that act on this computer and modes
that need a model that isn't installed are left out. Every input is a copy of its own, which the
tool must leave as it was (unless moving it is its work).

Usage: tool_sweep.py QUORVANT CATALOGUE_LISTING CORPUS_FOLDER"""
import hashlib
import os
import re
import shutil
import sys
import tempfile
import time

# The helpers are imported from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402
import sweeplib  # noqa: E402

# Values that make each mode do its work on the corpus's small inputs (without them a tool asks,
# or does nothing at all, and the code that does the work is never reached): passwords, terms,
# a title, an order, a length, a size smaller than the pictures. Keyed by tool, or tool.mode.
# Every text parameter a mode declares with an empty default has a value here or a row in
# LEFT_EMPTY (checked from the declarations by unset_values).
NEEDED = {
    "fileencrypt": {"password": "sweep-pass"},
    # Pages that leave some behind in the three-page rich PDFs.
    "pdfpages.delete": {"pages": "2"},
    "pdfpages.extract": {"pages": "1-2"},
    "pdfpages.reorder": {"order": "3,1,2"},
    "pdfsecure": {"user": "sweep-pass", "owner": "sweep-owner"},
    # A term of the first page only: the other pages are left as they were.
    "pdfredact.terms": {"terms": "Hello"},
    "pdfmeta.edit": {"title": "Sweep title", "author": "Sweep author", "subject": "Sweep subject",
                     "keywords": "sweep, corpus"},
    "pdfstamp.headerfooter": {"header": "Sweep {n}"},
    # Half of the one-second sounds and videos.
    "audio.trim": {"end": "0:00.5"},
    "video.trim": {"end": "0:00.5"},
    # Smaller than the pictures, so that fitting shrinks them.
    "imgresize.fit": {"max": "24"},
    # Stretched: the default crops to the size's proportions, which changes which colours the
    # picture holds, while a stretch must keep them.
    "imgresize.exact": {"w": "30", "h": "20", "fill": "stretch"},
    # A name of its own, so that renaming has something to do.
    "rename": {"pattern": "{name}-renamed"},
    # The corpus's files are small: none is left out for its size.
    "duplicates": {"minKB": "0"},
}
# Text parameters declared with an empty default that a mode does its work without, and why.
LEFT_EMPTY = [
    (r"pdf.*", "password", "only a locked input needs its password, and it is given there"),
    (r"pdfsecure\..*", "current", "only a locked input needs its password, and it is given there"),
    (r"filehash\..*", "expect", "a hash to compare with is for checking a download; the hash itself is "
                                 "the work"),
    (r"rename\..*", "find|replace", "the pattern renames every file (a name of its own)"),
    (r"frames\..*", "end", "frames are taken to the end of the video"),
    (r"ocr\..*", "langs", "the installed languages read the corpus's Latin text"),
    (r"transcribe\..*", "locale", "the one installed speech model is US English"),
    (r"fonts\.installed", "filter", "lists every installed font"),
]


def unset_values(tools):
    """(command, parameter) for every text parameter a mode declares with an empty default that
    has neither a value in NEEDED nor a row in LEFT_EMPTY: a mode the sweeps would run without
    the values that make it do its work."""
    unset = []
    for command, tool in file_modes(tools):
        mode = command.split(".", 1)[1]
        given = dict(NEEDED.get(tool["id"], {}), **NEEDED.get(command, {}))
        for p in tool["parameters"]:
            if p["kind"] != "text" or p.get("default") not in ("", None) or p["id"] in given:
                continue
            if "modes" in p and mode not in p["modes"]:
                continue
            if not any(re.fullmatch(cmd, command) and re.fullmatch(ids, p["id"]) for cmd, ids, _ in LEFT_EMPTY):
                unset.append((command, p["id"]))
    return unset


def check_values(sweep, tools):
    """Fails the sweep for every mode left without the values that make it do its work."""
    for command, param in unset_values(tools):
        sweep.fail(command, "declares %s with no value, and the sweeps give it none: give one in "
                            "tool_sweep.NEEDED, or say in LEFT_EMPTY why it works without" % param)
# Commands whose work is to move or rename their inputs.
MOVES_INPUTS = {"rename.apply", "duplicates.trash"}
# Tools that read the text of pictures and write it as text.
READS_TEXT = {"ocr"}
# Commands that write their inputs' bytes one after another, whatever they hold.
JOINS_BYTES = {"split.join"}

# Where a refusal is the right answer: the command (a regular expression matched against all of
# "tool.mode"), an input's tag (see corpus.py; several split by "|"; "!tag" for an input without
# it; "alone" for a run over one input, "" for any) and why. Any other exit 1 is a fault.
REFUSALS = [
    (r".*", "nothing", "a PDF of no pages, a sound of no samples or a file of no bytes holds "
                       "nothing to work on"),
    (r"imgcombine\.gif", "alone", "an animation is made of at least two pictures"),
    (r"imgcompare\..*|pdfcompare\..*", "alone", "a comparison takes exactly two files"),
    (r"pdfpages\.interleave", "alone", "interleaving takes two PDFs, the fronts and the backs"),
    (r"doc2pdf\.convert", "image|pdf|media|archive|font|sheet",
     "takes any file and converts text, web pages and word-processor documents; it names the kind "
     "it can't convert"),
    (r"pdfsign\..*", "image", "signs a PDF; a picture is taken only as the signature beside one, and "
                               "a picture alone has no page to sign"),
    (r"pdfsign\.image", "pdf", "signing with a picture takes the picture beside the PDF"),
    (r"archive\.(unzip|list)", "image|pdf|media|font|text|document|svg",
     "takes any file and opens archives; it names a file that is no archive it knows"),
    (r"fileencrypt\.decrypt", "", "opens only what it encrypted, and the corpus holds nothing it did"),
    (r"vision\.(blurfaces|pixelfaces)", "", "no corpus picture shows a face, and it says it found none "
                                           "rather than write the picture unchanged"),
    (r"pdfedit\.open", "", "the PDF editor is a window of the desktop program; the command line "
                          "says so in a sentence"),
    (r"img.*|watermark\..*|icons\..*|upscale\..*|erase\..*|vision\..*|analyze\..*|pdfsign\..*|"
     r"(pdf)?ocr\..*|pdfmerge\..*",
     "float64", "a picture of 64-bit floating-point samples, which the image library does not read; "
                "the sentence says it can't be read as an image"),
    (r"vision\.(removebg|sticker|replacebg|subjectcrop)", "",
     "the corpus's gradients, plain colours and shapes show no subject, and it says it found none "
     "rather than write the picture unchanged"),
    (r".*", "damaged", "a picture cut short is refused rather than read in part"),
    (r"(pdfmerge|pdfocr|pdfsign|pdfcompare|ocr)\..*", "locked",
     "takes no password: a PDF locked with one ends the run with the password message"),
    (r"imgsplit\.grid", "one-pixel", "a 1×1 picture has too few pixels for the default grid of 1 × 3"),
    (r"watermark\..*", "pages", "a mark is drawn on one picture or an animation: a multi-page file is "
                                "refused rather than cut to its first page"),
    (r"video\.(compress|convert|trim|crop|rotate|speed|mute)|frames\..*", "sound-only",
     "works on the picture of a video: a file of sound alone has no video track, and it says so"),
    (r"pdfpages\.(extract|delete|rotate|duplicate)", "short",
     "the pages asked for (1-3 by default; 1-2 and 2 in this sweep) lie past the end of a PDF of one "
     "or two pages, and it names the page"),
    (r"video\.audio|audio\..*|waveform\..*|transcribe\..*", "!audio",
     "works on the sound: a video without sound has none (\"No audio track.\", or the sound tools' "
     "\"This file can’t be exported with that setting.\" as described)"),
    (r"pdfredact\..*", "!sensitive", "redacts what it finds: only the PDFs of the features hold the "
                                     "term asked for and an e-mail address and a phone number; on "
                                     "another it says nothing was found"),
]
# Commands whose work is to take the files out of an archive: from anything else, a success is
# a fault, whatever the files it wrote.
EXTRACTS = re.compile(r"archive\.(unzip|list)")


def params_for(command, tool, inputs, sweep):
    params = dict(NEEDED.get(command.split(".")[0], {}), **NEEDED.get(command, {}))
    # A locked PDF is given its password where the tool takes one.
    if any("locked" in sweep.tags(i) for i in inputs):
        for p in tool["parameters"]:
            if p["id"] in ("password", "current"):
                params[p["id"]] = "secret"
    return params


def digest(path):
    if os.path.isdir(path):
        return tuple(sorted((n, digest(os.path.join(path, n))) for n in os.listdir(path)))
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def staged(sweep, inputs):
    """Copies of the inputs in a folder of their own: a tool may write beside its inputs, and
    some move them."""
    stage = tempfile.mkdtemp(dir=sweep.work, prefix="in-")
    copies, stems = [], set()
    for i in inputs:
        stem, ext = os.path.splitext(os.path.basename(i))
        if stem in stems:
            # Files of one name in two formats: each output must tell which it came from.
            stem += "-" + ext[1:]
        stems.add(stem)
        to = os.path.join(stage, stem + ext)
        (shutil.copytree if os.path.isdir(i) else shutil.copyfile)(i, to)
        copies.append(to)
    return copies


def has_tag(tag, path, sweep):
    return tag[1:] not in sweep.tags(path) if tag.startswith("!") else tag in sweep.tags(path)


def refusal_reason(command, inputs, sweep):
    for cmd, tag, reason in REFUSALS:
        # "alone": a run over one input, where the mode needs several.
        if re.fullmatch(cmd, command) and (not tag or tag == "alone" and len(inputs) == 1 or
                                           any(has_tag(t, i, sweep) for t in tag.split("|")
                                               for i in inputs)):
            return reason
    return None


def file_modes(tools):
    """(command, tool) for every mode of every file tool the sweeps run (only those SWEEP_ONLY,
    a regular expression, matches when it is set: for looking into one fault; and only the tools
    of the categories SWEEP_CATEGORIES matches, a regular expression, when it is set: a sweep
    split into entries of its own, a family each)."""
    only = re.compile(os.environ.get("SWEEP_ONLY", ".*"))
    categories = re.compile(os.environ.get("SWEEP_CATEGORIES", ".*"))
    for tool in tools:
        if tool["input"] != "files" or tool["actsOnComputer"] or not tool["accepts"]:
            continue
        if not categories.fullmatch(tool["category"]):
            continue
        for mode in tool["modes"]:
            command = tool["id"] + "." + mode["id"]
            if not mode["needsModel"] and only.fullmatch(command):
                yield command, tool


def representatives(sweep, tool):
    """The richest input of each kind the tool accepts (the corpus tags them "rich"); a tool
    that accepts none of them gets the largest file it accepts."""
    rich = [f for f in tool["accepts"] if "rich" in sweep.tags(f)]
    if len({facts.kind_of(f) for f in rich}) >= 4:
        # A tool that takes a file of any kind does the same work whatever the kind: the rich
        # document, text, PDF and archive stand for them all (pictures and media have their own
        # tools, each run over them).
        rich = [f for f in rich if sweep.tags(f) & {"office", "text", "pdf", "archive"}
                and not sweep.tags(f) & {"encrypted", "sheet"}]
    if tool["id"] in READS_TEXT:
        # Reading text loads its model afresh for every run: one rich input of each kind (the
        # pages first), since what it writes is text, which has no facts to keep.
        kinds = {}
        for f in sorted(rich, key=lambda f: ("pages" not in sweep.tags(f), "encrypted" in sweep.tags(f), f)):
            kinds.setdefault(facts.kind_of(f), f)
        rich = sorted(kinds.values())
    if rich:
        return rich
    plain = [f for f in tool["accepts"] if not sweep.tags(f) & {"nothing", "tiny", "locked"}]
    return [max(plain, key=lambda f: (os.path.getsize(f), f))] if plain else []


def plan(sweep, tools, empty=False):
    """(command, tool, inputs) for every mode: the richest input of each kind it accepts; or, with
    empty, one empty input of each kind (a file of no bytes under the first name it accepts, a PDF
    of no pages, a sound of no samples, a one-word text, a 1×1 picture)."""
    jobs = []
    for command, tool in file_modes(tools):
        if empty:
            inputs = [f for f in tool["accepts"] if "no-bytes" in sweep.tags(f)][:1]
            inputs += [f for f in tool["accepts"] if sweep.tags(f) & {"nothing", "tiny"}
                       and "no-bytes" not in sweep.tags(f)]
        else:
            inputs = representatives(sweep, tool)
        if inputs:
            jobs.append((command, tool["id"], tuple(inputs)))
    return jobs


def all_pairs(tools, rng):
    """(command, tool, inputs) for every mode of every file tool and every accepted corpus file; tools
    that take several files also get one pair of two of their inputs per mode."""
    pairs = []
    for command, tool in file_modes(tools):
        for f in tool["accepts"]:
            pairs.append((command, tool["id"], (f,)))
        if tool["multiple"] and len(tool["accepts"]) > 1:
            pairs.append((command, tool["id"], tuple(sorted(rng.sample(tool["accepts"], 2)))))
    return pairs


# Runs that rightly succeed with nothing to show, each with its reason.
QUIET_SUCCESSES = [
    (r"ocr\..*", r"multipage\.tif",
     "pages without text give their empty texts joined by blank lines, as recognition promises"),
    (r"split\.split", r"no-bytes",
     "a file of no bytes has no parts: splitting it gives an empty list of parts"),
]


def quiet_success(command, inputs):
    names = " ".join(os.path.basename(i) for i in inputs)
    return any(re.fullmatch(cmd, command) and re.search(inp, names) for cmd, inp, _ in QUIET_SUCCESSES)


def outcome_problems(sweep, command, inputs, code, written, stdout, stderr, params=None):
    """What is wrong with how one run over `inputs` ended; and the facts compared."""
    problems, compared = [], 0
    if code == 0:
        # Blanks are text too (the ASCII art of a white picture); line ends alone are not.
        if not written and not stdout.strip("\r\n") and not quiet_success(command, inputs):
            problems.append("succeeded with nothing written and nothing said")
        if written and EXTRACTS.fullmatch(command) and not any(sweep.tags(i) & {"archive", "office"} for i in inputs):
            problems.append("took files out of something that is not an archive")
        if command in JOINS_BYTES:
            # Whatever the parts were, the joined file is their bytes one after another, in the
            # order of their names; no format judge has a say.
            def data(path):
                with open(path, "rb") as f:
                    return f.read()
            wanted = {b"".join(data(i) for i in order)
                      for order in (inputs, sorted(inputs, key=os.path.basename))}
            if len(written) != 1 or data(written[0]) not in wanted:
                problems.append("wrote something other than its inputs' bytes one after another")
            return problems, len(written)
        facts.prefetch(written)
        for f in written:
            if command in MOVES_INPUTS:
                # The input itself under its new name or place: whatever it held, it holds.
                if not os.path.exists(f):
                    problems.append("named %s, which is not there" % os.path.basename(f))
                continue
            why, _ = sweeplib.judge(f)
            if why:
                problems.append("wrote %s, which its judge refuses: %s" % (os.path.basename(f), why))
                continue
            why = facts.content_problem(f)
            if why:
                problems.append("wrote %s, %s" % (os.path.basename(f), why))
        if written and not problems and command not in MOVES_INPUTS:
            lost, compared = facts.conservation_problems(
                command, list(inputs), written, frozenset().union(*(sweep.tags(i) for i in inputs)),
                params)
            problems += lost
    elif code == 1:
        # Several inputs may each have their sentence; one input has exactly one.
        if len(inputs) == 1:
            why = sweeplib.one_sentence_problem(stderr)
            if why:
                problems.append(why)
        elif sweeplib.CHATTER.search(stderr) or not stderr.strip():
            problems.append("failed with a library's words, or none, on standard error")
        if not refusal_reason(command, inputs, sweep):
            problems.append("refused an input no row of the refusals lets it refuse: " +
                            stderr.strip().split("\n")[0][:300])
    else:
        problems.append("exit status %s" % code)
    return problems, compared


def run_staged(sweep, tools, command, tool, inputs):
    """Runs the command over copies of the inputs; (copies, code, stdout, stderr, out folder,
    problems of the run as a whole)."""
    copies = staged(sweep, inputs)
    before = [digest(c) for c in copies]
    code, stdout, stderr, out = sweep.run(command, copies, params_for(command, tools[tool], inputs, sweep))
    problems = []
    if command not in MOVES_INPUTS:
        for c, d in zip(copies, before):
            if not os.path.exists(c) or digest(c) != d:
                problems.append("changed its input " + os.path.basename(c))
    if sweeplib.sanitizer_report(stderr):
        problems.append("sanitizer report")
    elif code == "timeout":
        problems.append("still running after %d s" % sweeplib.RUN_LIMIT)
    return copies, code, stdout, stderr, out, problems


def tidy(copies, out):
    shutil.rmtree(os.path.dirname(copies[0]), ignore_errors=True)
    shutil.rmtree(out, ignore_errors=True)


def check(sweep, tools, pair):
    """One run of a command over one input, or several taken together."""
    command, tool, inputs = pair
    what = "%s on %s" % (command, ", ".join(os.path.relpath(i, sweep.corpus) for i in inputs))
    copies, code, stdout, stderr, out, problems = run_staged(sweep, tools, command, tool, inputs)
    compared = 0
    if not problems:
        problems, compared = outcome_problems(sweep, command, inputs, code,
                                              sweeplib.written_files(stdout, out), stdout, stderr,
                                              params_for(command, tools[tool], inputs, sweep))
    sweep.settle(what, problems, stderr, command, inputs)
    tidy(copies, out)
    return [(code, compared)]


def split_by_input(copies, code, stdout, stderr, out):
    """For a run over several inputs that a tool treats one by one: each input's (code, written
    files, its sentence), by the names the outputs and sentences begin with; None when some
    input can't be told apart that way (the tool made one thing of them all, or said text)."""
    written = sweeplib.written_files(stdout, out)
    if code not in (0, 1) or (stdout.strip() and not written):
        return None
    stems = sorted((os.path.splitext(os.path.basename(c))[0] for c in copies), key=len, reverse=True)
    files = {s: [] for s in stems}
    for f in written:
        stem = next((s for s in stems if os.path.basename(f).startswith(s)), None)
        if stem is None:
            return None
        files[stem].append(f)
    said = {}
    for line in stderr.strip().splitlines():
        name = next((os.path.basename(c) for c in copies if line.startswith(os.path.basename(c) + ": ")), None)
        if name:
            said[os.path.splitext(name)[0]] = line.split(": ", 1)[1]
    parts = []
    for c in copies:
        stem = os.path.splitext(os.path.basename(c))[0]
        if files[stem] and stem not in said:
            parts.append((0, files[stem], ""))
        elif stem in said and not files[stem]:
            parts.append((1, [], said[stem]))
        else:
            return None
    return parts


COMBINES = set()


def check_mode(sweep, tools, job):
    """Every input of a mode: first in one run, judged input by input when the tool treats them
    one by one; else each alone, and two of them together for a tool that takes several."""
    command, tool, inputs = job
    results = []
    # A tool that made one thing of all its inputs in one mode does so in the others: they are run
    # one by one at once.
    if len(inputs) > 1 and tool not in COMBINES:
        copies, code, stdout, stderr, out, problems = run_staged(sweep, tools, command, tool, inputs)
        parts = None if problems else split_by_input(copies, code, stdout, stderr, out)
        if parts is None and not problems:
            COMBINES.add(tool)
        if problems:
            sweep.settle("%s on %d inputs at once" % (command, len(inputs)), problems, stderr, command, inputs)
        if parts is not None:
            for source, (c, written, sentence) in zip(inputs, parts):
                what = "%s on %s" % (command, os.path.relpath(source, sweep.corpus))
                found, compared = outcome_problems(sweep, command, [source], c, written, "", sentence,
                                                   params_for(command, tools[tool], [source], sweep))
                sweep.settle(what, found, sentence, command, [source])
                results.append((c, compared))
            tidy(copies, out)
            return results
        tidy(copies, out)
        if problems:
            return [(code, 0)]
    for source in inputs:
        results += check(sweep, tools, (command, tool, (source,)))
    rich = [i for i in inputs if "rich" in sweep.tags(i)]
    if tools[tool]["multiple"] and len(rich) > 1:
        # The first with one of another kind where there is one (a PDF and a picture to sign it
        # with, to merge), else the first two.
        other = [i for i in rich[1:] if facts.kind_of(i) != facts.kind_of(rich[0])]
        results += check(sweep, tools, (command, tool, (rich[0], (other or rich[1:])[0])))
    return results


def run_pairs(sweep, tools, pairs, work=check):
    """Runs the jobs side by side; (cases judged, written, refused, facts compared)."""
    by_id = {t["id"]: t for t in tools}
    took = []

    def timed(pair):
        began = time.monotonic()
        done = work(sweep, by_id, pair)
        took.append((time.monotonic() - began, pair[0], len(pair[2])))
        return done
    results = [r for rs in sweeplib.parallel(sweep, pairs, timed) if rs for r in rs]
    # Where the time went, for keeping the sweep within its budget.
    print("slowest: " + ", ".join("%s (%d inputs) %.0f s" % (c, n, t) for t, c, n in sorted(took)[::-1][:12]))
    written = sum(1 for code, _ in results if code == 0)
    refused = sum(1 for code, _ in results if code == 1)
    return len(results), written, refused, sum(c for _, c in results)


def main():
    sweep = sweeplib.Sweep("tool sweep", sys.argv)
    rng = sweeplib.seeded_random()
    tools = sweep.catalogue()
    check_values(sweep, tools)
    empties = plan(sweep, tools, empty=True)
    print("%d file tool modes over %d pairs of a mode and an empty input" % (
        len(empties), sum(len(j[2]) for j in empties)))
    e_ran, e_written, e_refused, e_compared = run_pairs(sweep, tools, empties, check_mode)
    pairs = all_pairs(tools, rng)
    if sweeplib.run_all():
        chosen = pairs
    else:
        chosen = rng.sample(pairs, min(int(os.environ.get("SWEEP_PAIRS", "40")), len(pairs)))
    print("%d tool × input pairs in all; running %d drawn at random" % (len(pairs), len(chosen)))
    ran, written, refused, compared = run_pairs(sweep, tools, chosen)
    return sweep.finish("%d cases of empty inputs, %d written, %d refused; %d pairs, %d written, %d "
                        "refused, %d facts compared" % (e_ran, e_written, e_refused, ran, written,
                                                        refused, compared + e_compared))


if __name__ == "__main__":
    sys.exit(main())
