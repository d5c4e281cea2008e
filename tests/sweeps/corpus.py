#!/usr/bin/env python3
"""Makes the sweeps' corpus of real and odd inputs in FOLDER, once: pictures in every container the
image layer reads at odd sizes, animations and multi-page files, deep and CMYK pictures, every
orientation; PDFs with forms, destinations, labels, encryption, updates and turned pages; media of
odd sizes, turned, silent, sound only and 5.1; office documents exported by LibreOffice; real
files installed packages ship. Every file is tiny. Files carrying a privacy marker in every
metadata slot are made too (see markers.py).

Usage: corpus.py FOLDER. The folder is kept between runs; it is made again when this script or a
helper it uses changes. What a missing program cannot make is left out and named."""
import concurrent.futures
import glob
import gzip
import hashlib
import json
import os
import shutil
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
# The helpers are imported from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
import facts  # noqa: E402
import markers  # noqa: E402
import pdfmake  # noqa: E402

SKIMAGE = "/usr/lib/python3/dist-packages/skimage/data"
GS_ICC = sorted(glob.glob("/usr/share/ghostscript/*/iccprofiles"))
LCMS_ICC = "/usr/share/color/icc"


def stamp():
    h = hashlib.sha256()
    for name in ("corpus.py", "markers.py", "pdfmake.py", "facts.py"):
        with open(os.path.join(HERE, name), "rb") as f:
            h.update(f.read())
    return h.hexdigest()


def run(*argv, **kw):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=180,
                   **kw)


class Corpus:
    def __init__(self, folder):
        self.folder = folder
        self.entries = []
        self.missing = []

    def path(self, name):
        p = os.path.join(self.folder, name)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        return p

    def make(self, name, how, tags=(), marker=None):
        """Runs how(path) to make the file; records it with its tags (and the number its privacy
        markers carry), or names what failed."""
        try:
            began = time.monotonic()
            how(self.path(name))
            if os.environ.get("CORPUS_TIMES"):
                print("%6.2f s %s" % (time.monotonic() - began, name), file=sys.stderr)
            if not os.path.exists(self.path(name)):
                raise RuntimeError("nothing written")
            entry = {"name": name, "tags": sorted(tags)}
            if marker is not None:
                entry["marker"] = marker
            self.entries.append(entry)
        except (subprocess.CalledProcessError, subprocess.TimeoutExpired, OSError, RuntimeError,
                ValueError) as e:
            detail = getattr(e, "stderr", b"") or b""
            self.missing.append(name)
            print("corpus: could not make %s: %s %s" % (name, e, detail[-300:].decode("utf-8", "replace")),
                  file=sys.stderr)

    def tmp(self, name):
        return self.path(os.path.join("work", name))


# --- pictures -----------------------------------------------------------------------------------

CONTAINERS = ["png", "jpg", "webp", "tif", "gif", "bmp", "heic", "jp2", "jxl", "ico"]
SIZES = [(1, 1), (3, 2), (200, 150), (4001, 3)]


# The corpus's pictures mark their top-left corner blue, a colour none of their gradients holds,
# so that where a written picture shows it tells how the picture was turned (facts.py).
MARK = "#0000ff"


def gradient(c, w, h, extra=()):
    base = c.tmp("grad-%dx%d.png" % (w, h))
    if not os.path.exists(base):
        run("convert", "-size", "%dx%d" % (w, h), "gradient:red-yellow", "-fill", MARK, "-draw",
            "rectangle 0,0 %d,%d" % (max(w // 4, 0), max(h // 4, 0)), "-depth", "8", *extra, base)
    return base


def vips_copy(src):
    return lambda out: run("vips", "copy", src, out)


def pictures(c):
    for w, h in SIZES:
        base = gradient(c, w, h)
        for ext in CONTAINERS:
            if ext == "ico" and max(w, h) > 256:
                continue
            how = (lambda out, b=base: run("convert", b, out)) if ext in ("bmp", "ico") else vips_copy(base)
            tiny = {"tiny"} if (w, h, ext) == (1, 1, "png") else set()
            one = {"one-pixel"} if (w, h) == (1, 1) else set()
            c.make("img/size-%dx%d.%s" % (w, h, ext), how, {"image", "size"} | tiny | one)
    # Transparency, in the formats that keep it.
    alpha = c.tmp("alpha.png")
    run("convert", "-size", "40x30", "xc:none", "-fill", "#ff000080", "-draw", "circle 20,15 20,2", alpha)
    for ext in ("png", "webp", "tif", "gif", "heic"):
        c.make("img/alpha." + ext, vips_copy(alpha), {"image", "alpha"})

    # Animations: three frames shown for 0.1, 0.2 and 0.3 s, looping for ever.
    def gif(out):
        run("convert", "-size", "30x20", "-delay", "10", "xc:red", "-delay", "20", "xc:lime",
            "-delay", "30", "xc:blue", "-loop", "0", out)
    c.make("img/anim.gif", gif, {"image", "animated", "rich"})
    c.make("img/anim.webp", lambda out: run("vips", "copy", c.path("img/anim.gif") + "[n=-1]", out),
           {"image", "animated"})
    c.make("img/anim.png", lambda out: run(
        "ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=size=24x16:rate=5", "-t", "0.6",
        "-plays", "0", "-f", "apng", out), {"image", "animated", "apng"})

    # Three pages of three sizes, each with a profile of its own.
    pages = []
    icc = profiles()
    for i, (size, colour, prof) in enumerate(
            [("40x30", "orange", icc.get("adobe")), ("20x50", "teal", icc.get("srgb")),
             ("30x30", "purple", icc.get("adobe"))]):
        page = c.tmp("page%d.tif" % i)
        extra = ["-profile", prof] if prof else []
        run("convert", "-size", size, "xc:" + colour, *extra, page)
        pages.append(page)
    c.make("img/multipage.tif", lambda out: run("convert", *pages, out), {"image", "pages", "profiles", "rich"})

    # Deep, grey, CMYK and profiled pictures.
    c.make("img/deep16.png", lambda out: run("convert", "-size", "16x8", "gradient:black-white",
                                             "-depth", "16", "-type", "TrueColor", "PNG48:" + out),
           {"image", "deep"})
    c.make("img/deep16.tif", lambda out: run("convert", "-size", "16x8", "gradient:black-white",
                                             "-depth", "16", "-type", "TrueColor", out),
           {"image", "deep"})
    c.make("img/gray16.png", lambda out: run("convert", "-size", "16x8", "gradient:", "-depth", "16",
                                             "-colorspace", "Gray", out), {"image", "deep", "gray"})
    if icc.get("cmyk"):
        for ext in ("jpg", "tif"):
            c.make("img/cmyk." + ext, lambda out, e=ext: run(
                "convert", gradient(c, 32, 24), "-profile", icc["srgb"], "-profile", icc["cmyk"], out),
                {"image", "cmyk", "profiles"})
    if icc.get("adobe"):
        for ext in ("jpg", "png", "webp", "tif"):
            c.make("img/adobergb." + ext, lambda out: run(
                "convert", gradient(c, 32, 24), "-profile", icc["adobe"], out), {"image", "profiles"})

    # The richest single pictures, in every container that holds much of it: green to orange
    # (colours Adobe RGB holds and sRGB doesn't) with a marked corner, in Adobe RGB, half
    # transparent at the bottom and wholly in a corner, turned by an orientation tag, 16 bits a
    # channel where the format holds them (libvips writes a JPEG 2000 without a profile, and
    # exiftool writes no orientation into one or into a HEIC).
    if icc.get("adobe"):
        rich8 = c.tmp("rich8.png")
        run("convert", "-size", "40x30", "gradient:#10b020-#f09000", "-fill", MARK, "-draw",
            "rectangle 0,0 9,7", "(", "-size", "40x30", "xc:white", "-fill", "gray(50%)", "-draw",
            "rectangle 0,20 39,29", "-fill", "black", "-draw", "rectangle 30,0 39,5", ")", "-alpha",
            "off", "-compose", "copy_opacity", "-composite", "-profile", icc["adobe"], "-depth", "8", rich8)
        rich16 = c.tmp("rich16.png")
        run("vips", "colourspace", rich8, rich16, "rgb16")
        for ext, src in (("png", rich16), ("tif", rich16), ("jp2", rich16), ("webp", rich8), ("heic", rich8)):
            def how(out, src=src, ext=ext):
                run("vips", "copy", src, out)
                if ext in ("png", "tif", "webp"):
                    run("exiftool", "-q", "-q", "-overwrite_original", "-Orientation#=6", out)
            c.make("img/rich." + ext, how, {"image", "rich", "profiles", "alpha"} |
                   ({"deep"} if src == rich16 else set()) | ({"orientation"} if ext != "jp2" else set()))

    # A small rich picture, where moving every pixel half a step shows in its colours: a marked
    # corner on a gradient, half transparent along the bottom, in Adobe RGB.
    if icc.get("adobe"):
        def small(out):
            run("convert", "-size", "6x4", "gradient:#10b020-#f09000", "-fill", MARK, "-draw",
                "point 0,0", "(", "-size", "6x4", "xc:white", "-fill", "gray(50%)", "-draw",
                "rectangle 0,3 5,3", ")", "-alpha", "off", "-compose", "copy_opacity", "-composite",
                "-profile", icc["adobe"], "-depth", "8", out)
        c.make("img/rich-small.png", small, {"image", "rich", "profiles", "alpha", "small"})

    # Every orientation, on a picture wider than tall with a mark in its top-left corner.
    base = gradient(c, 12, 8)
    for o in range(2, 9):
        c.make("img/orient%d.jpg" % o, lambda out, o=o: (
            run("convert", base, out),
            run("exiftool", "-q", "-q", "-overwrite_original", "-Orientation#=%d" % o, out)),
            {"image", "orientation"})
    for ext in ("png", "webp", "tif", "heic"):
        c.make("img/orient6." + ext, lambda out: (
            run("vips", "copy", base, out),
            run("exiftool", "-q", "-q", "-overwrite_original", "-Orientation#=6", out)),
            {"image", "orientation"})

    # Real files installed packages ship; what is odd about them, as a tag.
    odd = {"multipage.tif": {"pages"}, "multipage_rgb.tif": {"float64", "pages"},
           "truncated.jpg": {"damaged"}, "no_time_for_that_tiny.gif": {"animated"}}
    for name in ("foo3x5x4indexed.png", "palette_color.png", "multipage.tif", "multipage_rgb.tif",
                 "truncated.jpg", "no_time_for_that_tiny.gif", "chessboard_GRAY_U16B.tif",
                 "rocket.jpg", "horse.png"):
        src = os.path.join(SKIMAGE, name)
        if os.path.exists(src):
            c.make("img/real-" + name, lambda out, s=src: shutil.copyfile(s, out),
                   {"image", "real"} | odd.get(name, set()))


def profiles():
    found = {}
    for folder in GS_ICC + [LCMS_ICC]:
        for key, names in (("srgb", ["default_rgb.icc", "sRGB.icc"]),
                           ("adobe", ["a98.icc", "compatibleWithAdobeRGB1998.icc"]),
                           ("cmyk", ["default_cmyk.icc", "ps_cmyk.icc"])):
            for n in names:
                p = os.path.join(folder, n)
                if key not in found and os.path.exists(p):
                    found[key] = p
    return found


# --- PDFs ---------------------------------------------------------------------------------------

def pdfs(c):
    # Each file with markers has markers of its own (see markers.py), so each is made from a
    # document of its own.
    def features(name, marker, loop_outline=False):
        raw = c.tmp(name + "-raw.pdf")
        pdfmake.features_pdf(raw, lambda slot: markers.pdf_mark(slot, marker), loop_outline=loop_outline,
                             every_page=True)
        return raw

    c.make("pdf/features.pdf", lambda out: run("qpdf", features("features", 21), out),
           {"pdf", "forms", "outline", "dests", "labels", "links", "rotated", "attachments", "canary",
            "rich", "sensitive"}, marker=21)

    def update(out):
        run("qpdf", "--object-streams=disable", features("updated", 22), out)
        pdfmake.append_update(out, "Updated in place")
    c.make("pdf/features-updated.pdf", update,
           {"pdf", "forms", "outline", "dests", "labels", "links", "update", "canary", "sensitive"}, marker=22)
    c.make("pdf/features-protected.pdf", lambda out: run(
        "qpdf", "--encrypt", "", "owner-secret", "256", "--print=none", "--modify=none", "--",
        features("protected", 23), out),
        {"pdf", "encrypted", "forms", "outline", "dests", "labels", "links", "canary", "rich", "sensitive"},
        marker=23)
    c.make("pdf/locked.pdf", lambda out: run(
        "qpdf", "--encrypt", "secret", "secret", "256", "--", features("locked", 24), out),
        {"pdf", "encrypted", "locked", "sensitive"})
    c.make("pdf/outline-loop.pdf", lambda out: run("qpdf", features("loop", 25, loop_outline=True), out),
           {"pdf", "outline", "loop", "sensitive"})

    plain = c.tmp("plain.pdf")
    pdfmake.plain_pdf(plain, [(200, 280, ["Page %d" % (i + 1), "Some text here."]) for i in range(3)])
    c.make("pdf/rotated.pdf", lambda out: run(
        "qpdf", plain, "--rotate=+90:1", "--rotate=+180:2", "--rotate=+270:3", "--", out),
        {"pdf", "rotated"})
    one = c.tmp("one.pdf")
    pdfmake.plain_pdf(one, [(144, 72, ["Tiny"])])
    c.make("pdf/one-page.pdf", lambda out: run("qpdf", "--linearize", one, out), {"pdf", "short"})
    c.make("pdf/no-pages.pdf", lambda out: run("qpdf", "--empty", out), {"pdf", "empty", "nothing"})

    def weasy(out):
        html = c.tmp("weasy.html")
        with open(html, "w") as f:
            f.write("<html><head><title>Weasy notes</title><style>@page{size:200pt 260pt;margin:20pt}"
                    "</style></head><body><h1>Start</h1><p>See <a href='#two'>part two</a> and "
                    "<a href='https://example.org/'>a site</a>.</p><h2 id='two' style='break-before:page'>"
                    "Part two</h2><p>Caf\u00e9 na\u00efve \u2014 \u65e5\u672c</p></body></html>")
        run("weasyprint", "-q", html, out)
    c.make("pdf/weasyprint.pdf", weasy, {"pdf", "outline", "links", "real", "short"})

    # The first pages of manuals installed packages ship, kept with their catalogues.
    manuals = sorted(glob.glob("/usr/share/doc/*/*.pdf") + glob.glob("/usr/share/doc/*/*.pdf.gz"),
                     key=os.path.getsize)[:3]
    for i, src in enumerate(manuals):
        def cut(out, src=src):
            whole = c.tmp("manual%d.pdf" % i)
            if src.endswith(".gz"):
                with gzip.open(src) as f, open(whole, "wb") as g:
                    g.write(f.read())
            else:
                shutil.copyfile(src, whole)
            subprocess.run(["qpdf", "--warning-exit-0", whole, "--pages", whole, "1-3", "--", out],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        c.make("pdf/manual-%s.pdf" % os.path.basename(src).split(".")[0].replace(" ", "_"), cut,
               {"pdf", "real", "outline", "cut"})


# --- media --------------------------------------------------------------------------------------

def ffmpeg(*args):
    return lambda out: run("ffmpeg", "-v", "error", "-y", *args, out)


VIDEO = ["-f", "lavfi", "-i", "testsrc=size=%s:rate=10", "-t", "1"]
# Every channel carries a tone and a level of its own, so that a sound with two channels swapped
# is told from the sound as it was (facts.py compares the channels' order of loudness).
# Quiet enough that the volume tool's default gain of 6 dB clips none of them.
TONE = ["-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*440*t)|0.15*sin(2*PI*660*t):c=stereo:s=44100:d=1"]


def video(size):
    return [VIDEO[0], VIDEO[1], VIDEO[2], VIDEO[3] % size, VIDEO[4], VIDEO[5]]


def media(c):
    h264 = ["-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"]
    c.make("media/video.mp4", ffmpeg(*video("64x48"), *TONE, *h264, "-c:a", "aac", "-shortest"),
           {"media", "video", "audio"})
    c.make("media/video-2x2.mp4", ffmpeg(*video("2x2"), *h264), {"media", "video", "small"})
    c.make("media/video-33x17.mkv", ffmpeg(*video("33x17"), "-c:v", "ffv1"), {"media", "video", "odd"})
    # Turned by the track's display matrix, as a phone held upright records.
    def turned(out):
        ffmpeg(*video("48x32"), *TONE, *h264, "-c:a", "aac", "-shortest")(out)
        run("exiftool", "-q", "-q", "-overwrite_original", "-Rotation=90", out)
    c.make("media/video-rot90.mp4", turned, {"media", "video", "audio", "rotated"})
    c.make("media/video-silent.mp4", ffmpeg(*video("32x24"), *h264), {"media", "video"})
    c.make("media/video.webm", ffmpeg(*video("40x30"), *TONE, "-c:v", "libvpx", "-b:v", "100k",
                                      "-c:a", "libopus", "-shortest"), {"media", "video", "audio"})
    c.make("media/video.mov", ffmpeg(*video("40x30"), *TONE, "-c:v", "mjpeg", "-c:a", "pcm_s16le",
                                     "-shortest"), {"media", "video", "audio"})
    for ext, codec in (("mp3", "libmp3lame"), ("m4a", "aac"), ("wav", "pcm_s16le"), ("flac", "flac"),
                       ("ogg", "libvorbis"), ("opus", "libopus")):
        c.make("media/audio." + ext, ffmpeg(*TONE, "-c:a", codec), {"media", "audio", "sound-only"})
    # Surround with each channel its own tone and level (the low channel a low tone, which encoders
    # keep): loudest first, FL, LFE, FR, BR, FC, BL.
    six = ["-f", "lavfi", "-i", "aevalsrc=0.4*sin(2*PI*300*t)|0.2*sin(2*PI*450*t)|0.1*sin(2*PI*600*t)|"
           "0.3*sin(2*PI*50*t)|0.05*sin(2*PI*750*t)|0.15*sin(2*PI*900*t):c=5.1:s=44100:d=1",
           "-filter_complex", "[0:a]anull"]
    c.make("media/surround51.wav", ffmpeg(*six, "-c:a", "pcm_s16le"), {"media", "audio", "surround", "sound-only"})
    c.make("media/surround51.m4a", ffmpeg(*six, "-c:a", "aac"),
           {"media", "audio", "surround", "rich", "sound-only"})

    # The richest video: 5.1 sound, turned by its display matrix.
    def rich(out):
        ffmpeg(*video("48x32"), *six[:-1], six[-1].replace("[0:a]", "[1:a]"), *h264, "-c:a", "aac",
               "-shortest")(out)
        run("exiftool", "-q", "-q", "-overwrite_original", "-Rotation=90", out)
    c.make("media/video-51.mp4", rich, {"media", "video", "audio", "surround", "rotated", "rich"})

    # A sound of no samples: a WAV header whose data chunk is empty.
    def silence(out):
        fmt = struct.pack("<HHIIHH", 1, 1, 44100, 88200, 2, 16)
        body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", 0)
        with open(out, "wb") as f:
            f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
    c.make("empty/no-samples.wav", silence, {"media", "audio", "nothing"})
    c.make("media/mono-8k.wav", ffmpeg("-f", "lavfi", "-i", "sine=frequency=200:duration=0.5:sample_rate=8000",
                                       "-ac", "1", "-c:a", "pcm_u8"), {"media", "audio", "sound-only"})


# --- documents and other files ------------------------------------------------------------------

def documents(c):
    html = c.tmp("letter.html")
    with open(html, "w") as f:
        f.write("<html><body><h1>Letter</h1><p>Dear Ann, caf\u00e9 na\u00efve \u2014 \u65e5\u672c.</p>"
                "<ul><li>one</li><li>two</li></ul><table><tr><td>a</td><td>1</td></tr></table>"
                "</body></html>")
    csv = c.tmp("sheet.csv")
    with open(csv, "w") as f:
        f.write("name,amount\nApples,3\nPears,4.5\n\u00c9clair,7\n")
    # LibreOffice, one call a format with one profile (a fresh profile costs more than a call);
    # the letter is read by Writer itself, whose filters write every text format.
    profile = "-env:UserInstallation=file://" + c.tmp("lo-profile")

    def office(src, fmt, target, infilter=()):
        def how(out):
            outdir = c.tmp("lo")
            run("soffice", profile, "--headless", *infilter, "--convert-to", fmt, "--outdir", outdir,
                src, env=dict(os.environ, HOME=c.tmp("lo-home")))
            produced = os.path.join(outdir, os.path.splitext(os.path.basename(src))[0] + "." + target)
            shutil.move(produced, out)
        return how
    writer = ["--infilter=HTML (StarWriter)"]
    for target, fmt in (("odt", "odt"), ("docx", "docx:MS Word 2007 XML"), ("rtf", "rtf")):
        c.make("doc/letter." + target, office(html, fmt, target, writer),
               {"document", "office"} | ({"rich"} if target == "docx" else set()))
    c.make("doc/sheet.xlsx", office(csv, "xlsx:Calc MS Excel 2007 XML", "xlsx"),
           {"document", "office", "sheet", "rich"})

    def text(name, body, tags):
        def how(out):
            with open(out, "w", encoding="utf-8") as f:
                f.write(body)
        c.make(name, how, tags)
    text("doc/notes.txt", "Caf\u00e9 notes\nsecond line\n", {"text", "rich"})
    text("empty/word.txt", "Hello\n", {"text", "tiny"})
    # Files of no bytes, under the names of the kinds most tools take.
    for ext in ("pdf", "jpg", "png", "mp4", "mp3", "txt", "zip", "docx"):
        text("empty/no-bytes." + ext, "", {"nothing", "no-bytes"})
    text("doc/notes.md", "# Title\n\nSome *text* and a [link](https://example.org).\n", {"text"})
    text("doc/page.html", "<!doctype html><title>t</title><p>Hello</p>\n", {"text"})
    text("doc/data.csv", "a,b\n1,2\n3,4\n", {"text"})
    text("doc/data.json", '{"a": [1, 2, {"b": null}]}\n', {"text"})
    text("doc/data.xml", "<?xml version='1.0'?><a><b x='1'>t</b></a>\n", {"text"})
    text("doc/drawing.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>"
                            "<rect width='20' height='10' fill='red'/></svg>\n", {"image", "svg"})
    fonts = sorted(glob.glob("/usr/share/fonts/truetype/*/*.ttf"), key=os.path.getsize)
    if fonts:
        c.make("doc/font.ttf", lambda out: shutil.copyfile(fonts[0], out), {"font", "real", "rich"})
    c.make("doc/archive.zip", lambda out: run("zip", "-q", "-j", out, c.path("doc/notes.txt"),
                                              c.path("doc/data.csv")), {"archive", "rich"})
    c.make("doc/archive.tar.gz", lambda out: run("tar", "-czf", out, "-C", c.path("doc"),
                                                 "notes.txt", "data.json"), {"archive"})


# --- privacy markers ----------------------------------------------------------------------------

def canaries(c):
    base = gradient(c, 48, 32)
    for i, ext in enumerate(markers.IMAGE_CONTAINERS):
        # The JPEG, which has room for every slot, is the richest single picture.
        c.make("canary/photo-%s.%s" % (ext, ext), lambda out, e=ext, i=i: markers.plant_image(base, out, e, 1 + i),
               {"image", "canary"} | ({"rich"} if ext == "jpg" else set()), marker=1 + i)
    c.make("canary/extended-xmp.jpg", lambda out: markers.plant_extended_xmp(base, out, 11),
           {"image", "canary"}, marker=11)
    c.make("canary/mpf.jpg", lambda out: markers.plant_mpf(base, out, c.tmp, 12), {"image", "canary"},
           marker=12)


def main():
    folder = sys.argv[1]
    want = stamp()
    stamp_file = os.path.join(folder, "stamp")
    if os.path.exists(stamp_file) and open(stamp_file).read() == want:
        print("corpus in %s is up to date" % folder)
        return 0
    if os.path.exists(folder):
        shutil.rmtree(folder)
    c = Corpus(folder)
    # The parts share nothing but the folder: made side by side, each mostly waiting on programs.
    with concurrent.futures.ThreadPoolExecutor(5) as pool:
        for part in [pool.submit(p, c) for p in (pictures, pdfs, media, documents, canaries)]:
            part.result()
    c.entries.sort(key=lambda e: e["name"])
    # What the judges count in each file, counted once here rather than by every sweep.
    paths = [os.path.join(folder, e["name"]) for e in c.entries]
    facts.prefetch(paths)
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for e, counted in zip(c.entries, pool.map(facts.facts_of, paths)):
            e["facts"] = counted
    shutil.rmtree(os.path.join(folder, "work"), ignore_errors=True)
    with open(os.path.join(folder, "manifest.json"), "w") as f:
        json.dump({"entries": c.entries, "missing": c.missing}, f, indent=1)
    with open(stamp_file, "w") as f:
        f.write(want)
    print("corpus: %d files made in %s, %d left out" % (len(c.entries), folder, len(c.missing)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
