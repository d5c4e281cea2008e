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
carry none of the document's.

Every run takes the PDF tools, image metadata strip, compression and PDFs from pictures; of the
other picture tools it draws a few at random (the seed is printed; SWEEP_SEED repeats a run,
SWEEP_ALL=1 takes them all).

Usage: canary_sweep.py QUORVANT CATALOGUE_LISTING CORPUS_FOLDER"""
import os
import sys

# The helpers are imported from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import markers  # noqa: E402
import sweeplib  # noqa: E402

EVERY = None  # every slot the input carries
PAGE_SLOTS = {"Pdf" + s for s in ("page", "fieldvalue", "fieldtip", "annotation", "annotauthor",
                                  "linktext", "uri")}
INFO_SLOTS = {"Pdf" + s for s in markers.PDF_SLOTS if s.startswith("info") or s.startswith("xmp")}

# (command, parameters, the slots it promises to leave out). The first few run every time; of the
# rest SAMPLED are drawn at random each run (the seed is printed; SWEEP_ALL=1 runs them all).
SAMPLED = 5
ALWAYS = [("imgmeta.strip", {}, EVERY), ("imgcompress.jpg", {}, EVERY), ("img2pdf.fit", {}, EVERY)]
IMAGE_RUNS = [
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
    ("pdfredact.terms", {"terms": markers.pdf_mark("page")}, PAGE_SLOTS),
    ("pdf2img.png", {"dpi": "50"}, EVERY),
    ("pdf2img.jpg", {"dpi": "50"}, EVERY),
]


def slots_of(path, work):
    if path.lower().endswith(".pdf"):
        found = markers.pdf_slots(path, os.path.join(work, "qdf-%d.pdf" % abs(hash(path))))
        return found if found is not None else {"(qpdf could not read it)"}
    if os.path.isdir(path):
        found = set()
        for n in os.listdir(path):
            found |= slots_of(os.path.join(path, n), work)
        return found
    return markers.image_slots(path)


def source_of(output, inputs):
    """The input an output was named after: the longest input stem its name begins with."""
    name = os.path.basename(output)
    stems = [(os.path.splitext(os.path.basename(i))[0], i) for i in inputs]
    best = max((s for s in stems if name.startswith(s[0])), key=lambda s: len(s[0]), default=None)
    return best[1] if best else None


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
    checked = 0
    for output in written:
        source = source_of(output, inputs)
        if source is None:
            continue
        watched = planted[source] if promised is EVERY else planted[source] & promised
        checked += len(watched)
        left = sorted(slots_of(output, sweep.work) & watched)
        rel = os.path.relpath(source, sweep.corpus)
        sweep.settle("%s on %s" % (command, rel),
                     ["kept the %s marker in %s" % (slot, os.path.basename(output)) for slot in left],
                     stderr, command, [source])
    return checked


def main():
    sweep = sweeplib.Sweep("canary sweep", sys.argv)
    rng = sweeplib.seeded_random()
    images = [f for f in sweep.files("canary") if not f.endswith(".pdf")]
    pdfs = [f for f in sweep.files("canary") if f.endswith(".pdf")]
    planted = {f: markers.image_slots(f) for f in images}
    for f in pdfs:
        planted[f] = markers.pdf_slots(f, os.path.join(sweep.work, "planted.pdf")) or set()
    jobs = []
    drawn = IMAGE_RUNS if sweeplib.run_all() else rng.sample(IMAGE_RUNS, SAMPLED)
    for command, params, promised in ALWAYS + drawn:
        # Each run takes every marked picture at once.
        jobs.append((command, params, promised, images, planted))
    for command, params, promised in PDF_RUNS:
        jobs.append((command, params, promised, pdfs, planted))
    print("%d marked pictures (%d slots), %d marked PDFs (%d slots); %d tool modes" % (
        len(images), sum(len(planted[f]) for f in images), len(pdfs),
        sum(len(planted[f]) for f in pdfs), len(jobs)))
    checked = sum(c or 0 for c in sweeplib.parallel(sweep, jobs, lambda j: sweep_run(sweep, j)))
    return sweep.finish("%d marker slots looked for in what %d tool modes wrote" % (checked, len(jobs)))


if __name__ == "__main__":
    sys.exit(main())
