#!/usr/bin/env python3
"""Conservation: a tool that writes a new version of its input keeps what it does not promise to
change, counted by outside judges before and after: pages, frames, bit depth, colour profiles and
the upright size of pictures (vipsheader, exiftool); duration, channels and the shown size of
media (ffprobe); pages, page labels, bookmarks, named destinations, links, form fields with their
values and the protection of a protected input of PDFs (qpdf --json). A tool that adds to a page
or a picture keeps all the rest.

Each run takes every case of the table over one input of its kind drawn at random (the seed is
printed; SWEEP_SEED repeats a run, SWEEP_ALL=1 takes every input of every case).

Usage: conservation_sweep.py QUORVANT CATALOGUE_LISTING CORPUS_FOLDER"""
import json
import os
import subprocess
import sys

# The helpers are imported from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sweeplib  # noqa: E402

# --- what the judges count ----------------------------------------------------------------------


def _out(argv):
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    return done.stdout.decode("utf-8", "replace").strip() if done.returncode == 0 else None


def image_facts(path):
    field = lambda f: _out(["vipsheader", "-f", f, path])  # noqa: E731
    width, height = int(field("width") or 0), int(field("height") or 0)
    pages = int(field("n-pages") or 1)
    with open(path, "rb") as f:
        head = f.read(4096)
    if head.startswith(b"\x89PNG") and b"acTL" in head:
        # libvips reads an animated PNG's first frame only; FFmpeg counts them all.
        pages = int(_out(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path]) or 0)
    if pages > 1 and field("page-height"):
        height = int(field("page-height") or height)
    orientation = int(field("orientation") or 1)
    upright = (height, width) if orientation >= 5 else (width, height)
    profile = json.loads(_out(["exiftool", "-j", "-ICC_Profile:ProfileDescription", path]) or "[{}]")[0]
    fmt = (field("format") or "").lower()
    depth = next((d for k, d in (("ushort", 16), ("short", 16), ("uchar", 8), ("char", 8)) if k in fmt), fmt)
    return {
        "frames": pages,
        "depth": depth,
        "colours": (field("interpretation") or "").split("INTERPRETATION_")[-1].rstrip(")"),
        "profile": profile.get("ProfileDescription", "none"),
        "upright size": "%dx%d" % upright,
    }


def media_facts(path):
    info = json.loads(_out(["ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json",
                            path]) or "{}")
    streams = info.get("streams", [])
    # The sound's length when there is sound (a video's own track may run a frame longer),
    # to a tenth of a second.
    sound = [float(s.get("duration", 0)) for s in streams if s.get("codec_type") == "audio"]
    length = max(sound) if sound and max(sound) > 0 else float(info.get("format", {}).get("duration", 0))
    facts = {"duration": round(length, 1),
             "channels": [s.get("channels") for s in streams if s.get("codec_type") == "audio"]}
    for s in info.get("streams", []):
        if s.get("codec_type") == "video" and s.get("disposition", {}).get("attached_pic") != 1:
            rotation = int(float(s.get("tags", {}).get("rotate", 0)))
            for side in s.get("side_data_list", []):
                rotation = int(float(side.get("rotation", rotation)))
            # Encoders of 4:2:0 video take even sides: a side one pixel shorter is the same size.
            w, h = s.get("width", 0) // 2 * 2, s.get("height", 0) // 2 * 2
            facts["shown size"] = "%sx%s" % ((h, w) if rotation % 180 else (w, h))
    return facts


def pdf_facts(path, password=""):
    args = ["qpdf", "--json=2", "--json-key=pages", "--json-key=pagelabels", "--json-key=outlines",
            "--json-key=acroform", "--json-key=encrypt", "--json-key=qpdf", "--warning-exit-0"]
    data = _out(args + (["--password=" + password] if password else []) + [path])
    if data is None:
        return None
    doc = json.loads(data)
    objects = doc["qpdf"][1]

    def value(ref):
        if isinstance(ref, str) and ref.endswith(" R"):
            o = objects.get("obj:" + ref, {})
            return o.get("value", o.get("stream", {}).get("dict"))
        return ref

    def count_outline(items):
        return sum(1 + count_outline(i.get("kids", [])) for i in items)

    def name_tree(node, depth=0):
        node = value(node) or {}
        n = len(value(node.get("/Names", [])) or []) // 2
        return n + sum(name_tree(k, depth + 1) for k in (value(node.get("/Kids", [])) or []) if depth < 32)

    links = 0
    for page in doc["pages"]:
        for a in value((value(page["object"]) or {}).get("/Annots", [])) or []:
            if (value(a) or {}).get("/Subtype") == "/Link":
                links += 1
    root = value(objects.get("trailer", {}).get("value", {}).get("/Root")) or {}
    names = value(root.get("/Names")) or {}
    dests = name_tree(names.get("/Dests")) if names.get("/Dests") else 0
    dests += len(value(root.get("/Dests")) or {})
    return {
        "pages": len(doc["pages"]),
        "labels": [(l["index"], json.dumps(l["label"], sort_keys=True)) for l in doc.get("pagelabels", [])],
        "bookmarks": count_outline(doc.get("outlines", [])),
        "destinations": dests,
        "links": links,
        "form fields": sorted((f["fullname"], str(f["value"])) for f in doc.get("acroform", {}).get("fields", [])),
        "protected": doc.get("encrypt", {}).get("encrypted", False),
    }


# --- the table ----------------------------------------------------------------------------------
# (command, parameters, input tags (all needed), facts kept). Conversion writes the first picture
# of a multi-page file and keeps animations whole.
PICTURE = ["frames", "depth", "colours", "profile", "upright size"]
PDF_ALL = ["pages", "labels", "bookmarks", "destinations", "links", "form fields", "protected"]
CASES = [
    ("imgmeta.strip", {}, {"image"}, PICTURE),
    ("imgconvert.png", {}, {"image", "deep"}, ["depth", "upright size"]),
    ("imgconvert.tiff", {}, {"image", "deep"}, ["depth", "upright size"]),
    ("imgconvert.png", {}, {"image", "orientation"}, ["upright size"]),
    ("imgconvert.jpg", {"keepMeta": "0"}, {"image", "orientation"}, ["upright size"]),
    ("imgconvert.gif", {}, {"image", "animated"}, ["frames", "upright size"]),
    ("imgconvert.webp", {}, {"image", "animated"}, ["frames", "upright size"]),
    ("watermark.corner", {"text": "Sweep"}, {"image"}, ["frames", "upright size"]),
    # Stamping and signing draw each page anew into a new document, which by design holds the
    # pages alone: no outline, labels, links, forms or protection.
    ("pdfstamp.numbers", {}, {"pdf"}, ["pages"]),
    ("pdfstamp.watermark", {"text": "DRAFT"}, {"pdf"}, ["pages"]),
    ("pdfsign.typed", {"name": "Ann Example"}, {"pdf"}, ["pages"]),
    ("pdfmeta.edit", {"title": "New title"}, {"pdf"}, PDF_ALL),
    ("pdfmeta.strip", {}, {"pdf"}, PDF_ALL),
    ("pdfcompress.balanced", {}, {"pdf"}, PDF_ALL),
    ("pdfpages.rotate", {}, {"pdf"}, PDF_ALL),
    ("pdfsecure.protect", {"user": "sweep-pass", "owner": "sweep-owner"}, {"pdf"},
     ["pages", "labels", "bookmarks", "destinations", "links", "form fields"]),
    ("video.convert", {}, {"media", "video"}, ["duration", "channels", "shown size"]),
    ("video.compress", {}, {"media", "video"}, ["duration", "channels", "shown size"]),
    ("audio.convert", {}, {"media", "audio"}, ["duration", "channels"]),
    ("audio.normalize", {}, {"media", "audio"}, ["duration", "channels"]),
]
# Inputs whose facts the judges can't count the same way before and after.
LEFT_OUT = ("bmp", "ico", "real-truncated", "no-pages", "locked")


def facts_of(path, password=""):
    lower = path.lower()
    if lower.endswith(".pdf"):
        return pdf_facts(path, password)
    if any(lower.endswith(e) for e in sweeplib.MEDIA):
        return media_facts(path)
    return image_facts(path)


def same(fact, a, b):
    # Containers count a codec's delay and padding in their length differently (Matroska's
    # Opus runs a tenth of a second longer than the same sound in MP4).
    if fact == "duration" and a is not None and b is not None:
        return abs(a - b) <= 0.15
    return a == b


def case_inputs(sweep, tags):
    return [f for f in sweep.files() if tags <= sweep.tags(f) and not any(x in f for x in LEFT_OUT)
            and "canary/" not in f]


def check(sweep, job):
    (command, params, _, kept), source = job
    if "cut" in sweep.tags(source):
        # The first pages of a manual keep its whole outline and destinations, most pointing at
        # pages no longer there: a tool may well leave those out.
        kept = [k for k in kept if k not in ("bookmarks", "destinations")]
    rel = os.path.relpath(source, sweep.corpus)
    what = "%s on %s" % (command, rel)
    before = facts_of(source)
    if before is None:
        print("skip %s: its judge can't read the input" % what)
        return 0
    code, stdout, stderr, out = sweep.run(command, [source], params)
    if sweeplib.sanitizer_report(stderr):
        sweep.settle(what, ["sanitizer report"], stderr, command, [source])
        return 0
    written = sweeplib.written_files(stdout, out)
    if code != 0 or len(written) != 1:
        if code == 1 and not sweeplib.one_sentence_problem(stderr):
            # Refused in a sentence: the tool sweep judges refusals.
            print("refused %s: %s" % (what, stderr.strip()))
            return 0
        sweep.settle(what, ["exit %s, wrote %d files" % (code, len(written))], stderr, command, [source])
        return 0
    after = facts_of(written[0], params.get("user", ""))
    if after is None:
        sweep.settle(what, ["its judge can't read what it wrote"], stderr, command, [source])
        return len(kept)
    problems = ["%s: %s before, %s after" % (k, before.get(k), after.get(k))
                for k in kept if not same(k, before.get(k), after.get(k))]
    print("%s %s: %s" % ("ok  " if not problems else "FAIL", what,
                         ", ".join("%s %s" % (k, before.get(k)) for k in kept)))
    sweep.settle(what, problems, stderr, command, [source])
    return len(kept)


def main():
    sweep = sweeplib.Sweep("conservation sweep", sys.argv)
    rng = sweeplib.seeded_random()
    jobs = []
    for case in CASES:
        inputs = case_inputs(sweep, case[2])
        if not inputs:
            continue
        for source in (inputs if sweeplib.run_all() else [rng.choice(inputs)]):
            jobs.append((case, source))
    counted = sum(c or 0 for c in sweeplib.parallel(sweep, jobs, lambda j: check(sweep, j)))
    return sweep.finish("%d tool modes, %d facts compared before and after" % (len(jobs), counted))


if __name__ == "__main__":
    sys.exit(main())
