#!/usr/bin/env python3
"""Privacy canaries: pictures and PDFs with a unique marker in every metadata slot (EXIF, GPS, XMP,
Extended XMP, IPTC, JPEG and GIF comments, PNG text chunks, MPF; PDF Info and XMP, form fields,
notes, links, bookmarks, embedded files, alternate text, page text) go through every tool that
promises to leave them out, and no marker of a promised slot may survive anywhere in the bytes it
wrote (every JPEG segment, PNG text unpacked, every PDF stream unpacked by qpdf --qdf).

The promises: imgmeta strip keeps no metadata; conversion with keepMeta off, compression and every
tool that redraws a picture write none; a PDF written from pictures keeps none of theirs; pdfmeta
strip keeps no Info or XMP; pdfcompress strong keeps nothing but page pictures; pdfredact leaves
nothing of a page it flattened (its text, notes, links and form fields); PDF pages made pictures
carry none of the document's. The other way round, a conversion told to keep metadata keeps the
XMP of a picture whose description spans Extended XMP segments, in every format that holds XMP.

Every marker carries its file's number, so every output is searched for the markers of every
input, whichever it came from. Every mode runs every time, over every marked picture at once or
every marked PDF at once. A mode that checked no slot, wrote nothing to look into, wrote a file
the search can't read, or refused any one file without a row of its refusals, fails; so does a
corpus whose files miss a slot their format has room for.

Usage: canary_sweep.py QUORVANT CATALOGUE_LISTING CORPUS_FOLDER"""
import json
import os
import re
import sys

# The helpers are imported from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import facts  # noqa: E402
import markers  # noqa: E402
import sweeplib  # noqa: E402

EVERY = None  # every slot the input carries
PAGE_SLOTS = {"Pdf" + s for s in ("page", "fieldvalue", "fieldtip", "annotation", "annotauthor",
                                  "linktext", "uri")}
INFO_SLOTS = {"Pdf" + s for s in markers.PDF_SLOTS if s.startswith("info") or s.startswith("xmp")}

# (command, parameters, the slots it promises to leave out). Every one runs every time.
IMAGE_RUNS = [
    ("imgmeta.strip", {}, EVERY),
    ("imgcompress.jpg", {}, EVERY),
    ("img2pdf.fit", {}, EVERY),
] + [
    ("imgconvert." + fmt, {"keepMeta": "0"}, EVERY)
    for fmt in ("jpg", "png", "webp", "tiff", "gif", "heic", "jp2", "bmp", "ico")
] + [
    ("imgcompress.webp", {}, EVERY),
    ("imgcompress.heic", {}, EVERY),
    ("imgresize.percent", {"pct": "50"}, EVERY),
    ("imgtransform.rotate", {}, EVERY),
    ("imgtransform.flipH", {}, EVERY),
    ("imgtransform.crop", {"top": "2", "left": "2"}, EVERY),
    ("imgfilter.mono", {}, EVERY),
    ("imgfilter.blur", {}, EVERY),
    ("watermark.corner", {"text": "Sweep"}, EVERY),
    ("imgsplit.grid", {"rows": "1", "cols": "2"}, EVERY),
    ("upscale.2", {}, EVERY),
]
PDF_RUNS = [
    ("pdfmeta.strip", {}, INFO_SLOTS),
    ("pdfcompress.strong", {"dpi": "50"}, EVERY),
    ("pdfredact.terms", {}, PAGE_SLOTS),
    ("pdf2img.png", {"dpi": "50"}, EVERY),
    ("pdf2img.jpg", {"dpi": "50"}, EVERY),
]


# Where a mode may refuse one of the marked files and write the others: the command (a regular
# expression matched against all of "tool.mode"), the file's name (a regular expression searched
# in it) and why. Any other refusal fails the mode, even when it wrote something for the rest.
REFUSALS = [
]


def refusal_problems(command, inputs, code, stderr):
    """The refusals of a run that no row of REFUSALS allows: each input a line of standard error
    names is an input it refused."""
    if code != 1:
        return []
    names = {os.path.basename(i): i for i in inputs}
    problems = []
    for line in stderr.strip().splitlines():
        name = next((n for n in names if line.startswith(n + ": ")), None)
        if name is None:
            problems.append("refused something without naming its file: " + line[:200])
        elif not any(re.fullmatch(cmd, command) and re.search(inp, name) for cmd, inp, _ in REFUSALS):
            problems.append("refused %s, which no row of the refusals lets it refuse: %s" % (
                name, line[len(name) + 2:][:200]))
    if not stderr.strip():
        problems.append("failed without a word on standard error")
    return problems


# Conversions that keep metadata (keepMeta on) into every format with room for XMP: the XMP of the
# picture whose description spans Extended XMP segments must come through whole.
KEEP_FORMATS = ("jpg", "png", "webp", "tiff", "heic", "avif", "jp2", "jxl")


def keep_runs(sweep, tools, only):
    """Converts the Extended XMP picture with its metadata kept into every format that holds XMP;
    exiftool, in one call over everything written, must read its creator and its whole description.
    The number of conversions checked."""
    source = next((f for f in sweep.files("canary") if os.path.basename(f) == "extended-xmp.jpg"), None)
    if source is None:
        sweep.fail("corpus", "holds no picture with Extended XMP")
        return 0
    number = next(e["marker"] for e in sweep.manifest["entries"] if e["name"].endswith("extended-xmp.jpg"))
    convert = next(t for t in tools if t["id"] == "imgconvert")
    commands = ["imgconvert." + m["id"] for m in convert["modes"] if m["id"] in KEEP_FORMATS]
    commands = [c for c in commands if only.fullmatch(c)]
    runs = sweeplib.parallel(sweep, commands, lambda c: (c,) + sweep.run(c, [source], {"keepMeta": "1"}))
    written = {}
    for run in [r for r in runs if r]:
        command, code, stdout, stderr, out = run
        files = sweeplib.written_files(stdout, out)
        if code != 0 or len(files) != 1 or sweeplib.sanitizer_report(stderr):
            sweep.settle(command + " keeping metadata", ["wrote no one picture (exit %s)" % code], stderr,
                         command, [source])
        else:
            written[files[0]] = command
    text = facts.exiftool(["-j", "-q", "-m", "-XMP-dc:Description", "-XMP-dc:Creator"] + sorted(written))
    read = {os.path.abspath(r["SourceFile"]): r for r in json.loads(text or b"[]")}
    for path, command in sorted(written.items()):
        record = read.get(os.path.abspath(path), {})
        problems = []
        if str(record.get("Creator", "")) != markers.mark("XmpCreator", number):
            problems.append("kept no XMP creator in %s" % os.path.basename(path))
        if not str(record.get("Description", "")).endswith(markers.mark("ExtendedXmp", number)):
            problems.append("kept no whole XMP description (it spans Extended XMP) in %s" % os.path.basename(path))
        sweep.settle(command + " keeping metadata", problems, "", command, [source])
    return len(written)


def slots_of(path, work):
    """The markers a written file holds; None when the search can't read it."""
    if os.path.isdir(path):
        found = set()
        for n in os.listdir(path):
            inner = slots_of(os.path.join(path, n), work)
            if inner is None:
                return None
            found |= inner
        return found
    if path.lower().endswith(".pdf"):
        # Open, or protected with the password the sweeps give.
        for password in ("", "sweep-pass"):
            found = markers.pdf_slots(path, os.path.join(work, "qdf-%d.pdf" % abs(hash(path))), password)
            if found is not None:
                return found
        return None
    return markers.image_slots(path)


def sweep_run(sweep, job):
    command, params, promised, inputs, planted = job
    code, stdout, stderr, out = sweep.run(command, inputs, params)
    what = command
    if sweeplib.sanitizer_report(stderr):
        sweep.settle(what, ["sanitizer report"], stderr, command, inputs)
        return 0
    written = sweeplib.written_files(stdout, out)
    if code not in (0, 1) or not written:
        sweep.settle(what, ["wrote nothing to look into (exit %s)" % code], stderr, command, inputs)
        return 0
    # What each input may not leave behind, by its number.
    watched = set()
    for source in inputs:
        number, slots = planted[source]
        watched |= {(number, s) for s in slots if promised is EVERY or s in promised}
    names = {planted[i][0]: os.path.relpath(i, sweep.corpus) for i in inputs}
    problems = refusal_problems(command, inputs, code, stderr)
    for output in written:
        found = slots_of(output, sweep.work)
        if found is None:
            problems.append("wrote %s, which the search for markers can't read" % os.path.basename(output))
            continue
        problems += ["kept the %s marker of %s in %s" % (slot, names[number], os.path.basename(output))
                     for number, slot in sorted(found & watched)]
    checked = len(watched) if written else 0
    if not checked:
        problems.append("no marker slot was checked")
    sweep.settle(what, problems, stderr, command, inputs)
    return checked


def planted_markers(sweep):
    """Each marked file's number and the slots it carries; a slot its format has room for that it
    doesn't carry fails the sweep (it would be a slot no run looks at)."""
    planted = {}
    by_name = {e["name"]: e for e in sweep.manifest["entries"]}
    for f in sweep.files("canary"):
        number = by_name[os.path.relpath(f, sweep.corpus)]["marker"]
        found = (markers.pdf_slots(f, os.path.join(sweep.work, "planted-%d.pdf" % number))
                 if f.endswith(".pdf") else markers.image_slots(f)) or set()
        slots = {s for n, s in found if n == number}
        expected = ({"Pdf" + s for s in markers.PDF_SLOTS} if f.endswith(".pdf")
                    else markers.EXPECTED_SLOTS.get(os.path.basename(f), set()))
        missing = expected - slots
        if missing:
            sweep.fail(os.path.relpath(f, sweep.corpus), "the corpus planted no %s marker" %
                       ", ".join(sorted(missing)))
        planted[f] = (number, slots)
    # Every slot the search knows is planted somewhere.
    everywhere = set().union(*(s for _, s in planted.values())) if planted else set()
    for slot in set(markers.known_slots()) - everywhere:
        sweep.fail("corpus", "no file carries the %s marker" % slot)
    return planted


def main():
    sweep = sweeplib.Sweep("canary sweep", sys.argv)
    images = [f for f in sweep.files("canary") if not f.endswith(".pdf")]
    pdfs = [f for f in sweep.files("canary") if f.endswith(".pdf")]
    planted = planted_markers(sweep)
    jobs = []
    only = re.compile(os.environ.get("SWEEP_ONLY", ".*"))
    for command, params, promised in [r for r in IMAGE_RUNS if only.fullmatch(r[0])]:
        jobs.append((command, params, promised, images, planted))
    for command, params, promised in [r for r in PDF_RUNS if only.fullmatch(r[0])]:
        if command == "pdfredact.terms":
            # The page's marker of every PDF is a term to black out.
            params = {"terms": ", ".join(markers.pdf_mark("page", planted[f][0]) for f in pdfs)}
        jobs.append((command, params, promised, pdfs, planted))
    print("%d marked pictures (%d slots), %d marked PDFs (%d slots); %d tool modes" % (
        len(images), sum(len(planted[f][1]) for f in images), len(pdfs),
        sum(len(planted[f][1]) for f in pdfs), len(jobs)))
    checked = sum(c or 0 for c in sweeplib.parallel(sweep, jobs, lambda j: sweep_run(sweep, j)))
    kept = keep_runs(sweep, sweep.catalogue(), only)
    return sweep.finish("%d marker slots looked for in what %d tool modes wrote; Extended XMP kept "
                        "through %d conversions" % (checked, len(jobs), kept))


if __name__ == "__main__":
    sys.exit(main())
