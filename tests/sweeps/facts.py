# What outside judges count in a file (pages, frames and their delays, bit depth, profile,
# orientation, size and mean colour of pictures; duration, channels, the level of each channel,
# streams and shown size of media; pages, page labels, bookmarks, named destinations, links, form
# fields with their values, protection and each page's text and its share of all of those in PDFs;
# the names, sizes and CRCs of archives' entries), what a written file must hold whatever its
# format says, and the tables of what a mode may change and of what a mode must write.
import atexit
import base64
import functools
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import zlib

IMAGE = {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".ico", ".tif", ".tiff", ".webp", ".heic", ".heif",
         ".avif", ".jp2", ".j2k", ".jxl"}
MEDIA = {".mp4", ".m4v", ".mov", ".mkv", ".webm", ".mp3", ".m4a", ".wav", ".flac", ".ogg", ".opus",
         ".aac", ".aif", ".aiff", ".caf", ".avi"}
ARCHIVE = (".zip", ".tar", ".tgz", ".tar.gz", ".tar.xz", ".tar.bz2", ".tar.zst", ".7z")
PASSWORDS = ["", "sweep-pass", "secret"]


def _out(argv):
    try:
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
    except subprocess.TimeoutExpired:
        return None
    return done.stdout.decode("utf-8", "replace").strip() if done.returncode == 0 else None


def kind_of(path):
    lower = path.lower()
    if os.path.isdir(path):
        return "folder"
    ext = os.path.splitext(lower)[1]
    if ext == ".pdf":
        return "pdf"
    if ext in IMAGE:
        return "picture"
    if ext in MEDIA:
        return "media"
    if lower.endswith(ARCHIVE):
        return "archive"
    return "other"


# --- what the judges count ----------------------------------------------------------------------

class _Server:
    """One outside judge kept running and asked a request at a time: the judges start slowly, and
    the sweeps ask of every file they write. One per thread, started on first use."""

    def __init__(self, argv, end, farewell=b""):
        self.argv, self.end, self.farewell, self.process = argv, end, farewell, None

    def ask(self, lines, end=None):
        end = end or self.end
        if self.process is None or self.process.poll() is not None:
            self.process = subprocess.Popen(self.argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=subprocess.DEVNULL)
        for line in lines:
            if "\n" in line:
                raise ValueError("a judge's request can't hold a line end: %r" % line)
            self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        answer = b""
        while not answer.endswith(end):
            more = self.process.stdout.read1(1 << 16)
            if not more:
                self.process = None
                return None
            answer += more
        return answer[:-len(end)]

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.stdin.write(self.farewell)
            self.process.stdin.close()
            self.process.wait(timeout=60)


_THREAD = threading.local()
_SERVERS = []
_SERVERS_LOCK = threading.Lock()


def _server(name, argv, end, farewell=b""):
    server = getattr(_THREAD, name, None)
    if server is None:
        server = _Server(argv, end, farewell)
        setattr(_THREAD, name, server)
        with _SERVERS_LOCK:
            _SERVERS.append(server)
    return server


@atexit.register
def _close_servers():
    for server in _SERVERS:
        server.close()


def exiftool(args):
    """What exiftool writes on standard output for one command (its arguments, one a line), from
    an exiftool kept open; None when it could not be asked."""
    # A numbered command ends in "{readyN}" whatever its options ask to leave out.
    server = _server("exiftool", ["exiftool", "-stay_open", "True", "-@", "-"], None,
                     b"-stay_open\nFalse\n")
    server.asked = getattr(server, "asked", 0) + 1
    answer = server.ask(list(args) + ["-execute%d" % server.asked], b"{ready%d}\n" % server.asked)
    return None if answer is None else answer.decode("utf-8", "replace")


def _vips(question, path):
    """libvips's answer of the picture judge (tests/sweeps/judge; SWEEP_VIPS_JUDGE names the
    program): a dict, None when libvips can't read the picture."""
    judge = os.environ.get("SWEEP_VIPS_JUDGE")
    if not judge:
        raise RuntimeError("SWEEP_VIPS_JUDGE names no picture judge (the build's bin/vips_judge)")
    answer = _server("vips", [judge], b"\n").ask([question + "\t" + os.path.abspath(path)])
    found = json.loads(answer) if answer else {"error": "the picture judge ended"}
    return None if "error" in found else found


def vips_error(path):
    """None when libvips reads the picture's header; else libvips's words."""
    judge = os.environ.get("SWEEP_VIPS_JUDGE")
    answer = _server("vips", [judge], b"\n").ask(["fields\t" + os.path.abspath(path)])
    found = json.loads(answer) if answer else {"error": "the picture judge ended"}
    return found.get("error")


def vips_fields(path):
    """Every field vipsheader reads."""
    found = _vips("fields", path)
    return found["fields"] if found else {}


# Profile names exiftool read, by (path, stamp): exiftool starts slowly, so it reads every picture
# a run wrote in one call (prefetch) rather than one call a picture.
_PROFILE_NAMES = {}


def _stamp(path):
    st = os.stat(path)
    return st.st_mtime_ns, st.st_size, st.st_ino


def _pictures_in(paths):
    for p in paths:
        if os.path.isdir(p):
            yield from _pictures_in(os.path.join(p, n) for n in sorted(os.listdir(p)))
        elif kind_of(p) == "picture" and os.path.exists(p) and os.path.getsize(p):
            yield p


def prefetch(paths):
    """Reads the profile names of every picture among paths (and in folders among them) in one
    exiftool call."""
    todo = [p for p in _pictures_in(paths) if (p, _stamp(p)) not in _PROFILE_NAMES]
    if not todo:
        return
    text = exiftool(["-j", "-q", "-m", "-ICC_Profile:ProfileDescription"] + todo)
    try:
        found = {os.path.abspath(r.get("SourceFile", "")): r for r in json.loads(text or "[]")}
    except ValueError:
        found = {}
    for p in todo:
        record = found.get(os.path.abspath(p))
        if record is not None:
            _PROFILE_NAMES[(p, _stamp(p))] = str(record.get("ProfileDescription", "unnamed"))


def _profile_read_by_vips(path):
    """The description of the profile vipsheader reads, for a file where exiftool finds none: a JPEG
    XL's colours are told in its code stream, which libjxl turns into a profile. None when there
    is none to read."""
    found = _vips("profile", path)
    if not found or not found["profile"]:
        return None
    try:
        icc = base64.b64decode(found["profile"])
    except ValueError:
        return None
    with tempfile.NamedTemporaryFile(suffix=".icc") as f:
        f.write(icc)
        f.flush()
        return (exiftool(["-s3", "-ProfileDescription", f.name]) or "").strip() or None


# libjxl's name of a profile it made from a code stream's colours: colour space, white point,
# primaries (none for grey), intent, transfer. Primaries and transfer of sRGB are sRGB under any
# intent, and a grey of sRGB's white and transfer is sRGB's grey.
_JXL_SRGB = re.compile(r"(RGB_D65_SRG|Gra_D65)_\w+_SRG")


def _profile(path, fields):
    """The colour profile's family: a profile of sRGB under any maker's name, and none (which
    means sRGB), are the same profile."""
    if "icc-profile-data" not in fields:
        return "sRGB"
    key = (path, _stamp(path))
    if key not in _PROFILE_NAMES:
        prefetch([path])
    name = _PROFILE_NAMES.get(key, "unnamed")
    if name == "unnamed":
        name = _profile_read_by_vips(path) or name
    return "sRGB" if "srgb" in name.lower().replace(" ", "") or _JXL_SRGB.fullmatch(name) else name


def _mean_colour(path, fields):
    """The mean red, green and blue of the (first) picture in sRGB, through its own profile, laid
    on white where it is transparent, out of 255; None where libvips can't tell."""
    found = _vips("mean", path)
    means = found["mean"] if found else []
    if len(means) == 1:
        means *= 3
    return [round(m) for m in means[:3]] if len(means) >= 3 else None


def image_facts(path):
    fields = vips_fields(path)
    width, height = int(fields.get("width", 0)), int(fields.get("height", 0))
    if not width:
        return None
    looks = _vips("shown", path) or {}
    pages = int(fields.get("n-pages", 1))
    with open(path, "rb") as f:
        head = f.read(4096)
    if head.startswith(b"\x89PNG") and b"acTL" in head:
        # libvips reads an animated PNG's first frame only; FFmpeg counts them all.
        pages = int(_out(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path]) or 0)
    if fields.get("vips-loader") == "jp2kload":
        # libvips gives a JPEG 2000's resolution levels (the picture at half size, a quarter …)
        # as its pages; ImageMagick counts the pictures it holds.
        counted = (_out(["identify", "-format", "%n\n", path]) or "").split()
        pages = int(counted[0]) if counted else pages
    if pages > 1 and fields.get("page-height"):
        height = int(fields["page-height"])
    orientation = int(fields.get("orientation", 1))
    w, h = (height, width) if orientation >= 5 else (width, height)
    fmt = fields.get("format", "").lower()
    depth = next((d for k, d in (("ushort", 16), ("short", 16), ("uchar", 8), ("char", 8)) if k in fmt), fmt)
    delay = fields.get("delay") if pages > 1 else None
    return {
        "frames": pages,
        "delays": delay.split() if delay else None,
        "depth": depth,
        "profile": _profile(path, fields),
        "size": "%dx%d" % (w, h),
        "orientation": "landscape" if w > h else "portrait" if h > w else "square",
        "mean colour": _mean_colour(path, fields),
        # As a viewer shows it: how transparent it is on average (None without transparency), and
        # where the corner the corpus marks blue now stands, after the picture's orientation.
        "transparency": looks.get("transparent"),
        "marked corner": looks.get("corner"),
    }


def _channel_levels(path, index):
    """The RMS level of each channel of a sound stream in dB, by FFmpeg's astats, in the stream's
    channel order (None for a channel of zeros)."""
    try:
        done = subprocess.run(["ffmpeg", "-hide_banner", "-nostats", "-v", "info", "-i", path, "-map",
                               "0:a:%d" % index, "-af",
                               "astats=measure_overall=none:measure_perchannel=RMS_level",
                               "-f", "null", "-"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=120)
    except subprocess.TimeoutExpired:
        return None
    levels, channel = {}, None
    for line in done.stderr.decode("utf-8", "replace").splitlines():
        found = re.search(r"\] Channel: (\d+)", line)
        if found:
            channel = int(found.group(1))
        found = re.search(r"\] RMS level dB: (\S+)", line)
        if found and channel is not None:
            level = found.group(1)
            levels[channel] = None if level in ("-inf", "nan") else float(level)
    return [levels[c] for c in sorted(levels)]


def _silent_channels(levels):
    """The channels that are silent (quieter than -120 dB: a quiet channel faded out stays above
    it, a channel of zeros is far below), counted from 1."""
    return [n for n, level in enumerate(levels, 1) if level is None or level < -120]


def _channel_order(levels):
    """The channels from the loudest to the quietest, counted from 1: the corpus gives each
    channel a level of its own, so a swap of two channels changes it while a change of volume
    does not. None where two channels are within 1.5 dB of each other (a tie says nothing)."""
    heard = sorted(((level if level is not None else -1000.0), n) for n, level in enumerate(levels, 1))
    if any(b[0] - a[0] < 1.5 for a, b in zip(heard, heard[1:])):
        return None
    return [n for _, n in reversed(heard)]


def media_facts(path):
    info = json.loads(_out(["ffprobe", "-v", "error", "-show_format", "-show_streams", "-of", "json",
                            path]) or "{}")
    if not info:
        return None
    streams = info.get("streams", [])
    # The sound's length when there is sound (a video's own track may run a frame longer),
    # to a tenth of a second.
    sound = [float(s.get("duration", 0)) for s in streams if s.get("codec_type") == "audio"]
    length = max(sound) if sound and max(sound) > 0 else float(info.get("format", {}).get("duration", 0))
    facts = {"duration": round(length, 1),
             "channels": [s.get("channels") for s in streams if s.get("codec_type") == "audio"],
             "streams": sorted(s.get("codec_type") for s in streams
                               if s.get("disposition", {}).get("attached_pic") != 1)}
    sounds = [s for s in streams if s.get("codec_type") == "audio"]
    levels = [_channel_levels(path, i) or [] for i in range(len(sounds))]
    facts["silent channels"] = [_silent_channels(l) for l in levels] if sounds else None
    orders = [_channel_order(l) for l in levels]
    facts["channel order"] = orders if sounds and None not in orders else None
    for s in streams:
        if s.get("codec_type") == "video" and s.get("disposition", {}).get("attached_pic") != 1:
            rotation = int(float(s.get("tags", {}).get("rotate", 0)))
            for side in s.get("side_data_list", []):
                rotation = int(float(side.get("rotation", rotation)))
            # Encoders of 4:2:0 video take even sides: a side one pixel shorter is the same size.
            w, h = s.get("width", 0) // 2 * 2, s.get("height", 0) // 2 * 2
            w, h = (h, w) if rotation % 180 else (w, h)
            facts["shown size"] = "%sx%s" % (w, h)
            facts["orientation"] = "landscape" if w > h else "portrait" if h > w else "square"
    return facts


def pdf_facts(path):
    args = ["qpdf", "--json=2", "--json-key=pages", "--json-key=pagelabels", "--json-key=outlines",
            "--json-key=acroform", "--json-key=encrypt", "--json-key=qpdf", "--warning-exit-0"]
    data = None
    for pw in PASSWORDS:
        data = _out(args + (["--password=" + pw] if pw else []) + [path])
        if data is not None:
            break
    if data is None:
        return None
    doc = json.loads(data)
    # Pages end in form feeds: a page without text at the start is one, so nothing is stripped.
    try:
        text = subprocess.run(["pdftotext", "-q", "-enc", "UTF-8"] + (["-upw", pw] if pw else []) + [path, "-"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=120).stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        text = ""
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

    def inherited(page, key, depth=0):
        if key in page or depth > 32:
            return value(page.get(key))
        return inherited(value(page.get("/Parent")) or {}, key, depth + 1) if page.get("/Parent") else None

    links, shapes = 0, []
    where = {page["object"]: n for n, page in enumerate(doc["pages"])}
    texts = (text or "").split("\f")
    per_page = [{"text": sorted(set(texts[n].split())) if n < len(texts) else [],
                 "label": None, "links": 0, "form fields": [], "bookmarks": len(page.get("outlines", [])),
                 "destinations": 0} for n, page in enumerate(doc["pages"])]
    for n, page in enumerate(doc["pages"]):
        node = value(page["object"]) or {}
        for a in value(node.get("/Annots", [])) or []:
            if (value(a) or {}).get("/Subtype") == "/Link":
                links += 1
                per_page[n]["links"] += 1
        box = [float(value(v) or 0) for v in (inherited(node, "/MediaBox") or [0, 0, 0, 0])]
        w, h = abs(box[2] - box[0]), abs(box[3] - box[1])
        if int(inherited(node, "/Rotate") or 0) % 180:
            w, h = h, w
        shapes.append("landscape" if w > h else "portrait" if h > w else "square")
    root = value(objects.get("trailer", {}).get("value", {}).get("/Root")) or {}
    names = value(root.get("/Names")) or {}
    dests = name_tree(names.get("/Dests")) if names.get("/Dests") else 0
    dests += len(value(root.get("/Dests")) or {})
    for target in _destination_pages(value, names.get("/Dests"), value(root.get("/Dests")) or {}):
        if target in where:
            per_page[where[target]]["destinations"] += 1
    for f in doc.get("acroform", {}).get("fields", []):
        n = f.get("pageposfrom1", 0) - 1
        if 0 <= n < len(per_page):
            per_page[n]["form fields"].append([f["fullname"], str(f["value"])])
    for n, label in enumerate(_page_labels(doc.get("pagelabels", []), len(per_page))):
        per_page[n]["label"] = label
    return {
        "pages": len(doc["pages"]),
        # How each page is shown, in any order (a reordered document keeps its pages).
        "page shapes": sorted(shapes),
        "labels": [(l["index"], json.dumps(l["label"], sort_keys=True)) for l in doc.get("pagelabels", [])],
        "bookmarks": count_outline(doc.get("outlines", [])),
        "destinations": dests,
        "links": links,
        "form fields": sorted((f["fullname"], str(f["value"])) for f in doc.get("acroform", {}).get("fields", [])),
        "protected": doc.get("encrypt", {}).get("encrypted", False),
        # What each page holds: its words (pdftotext's), its label, links, form fields with their
        # values, and the bookmarks and named destinations that point at it.
        "page facts": per_page,
    }


def _destination_pages(value, tree, old_style, depth=0):
    """The page objects named destinations point at, one a destination."""
    found = []

    def page_of(dest):
        dest = value(dest)
        if isinstance(dest, dict):
            dest = value(dest.get("/D"))
        return dest[0] if isinstance(dest, list) and dest else None
    node = value(tree) or {}
    if isinstance(node, dict) and depth < 32:
        pairs = value(node.get("/Names", [])) or []
        found += [page_of(d) for d in pairs[1::2]]
        for kid in value(node.get("/Kids", [])) or []:
            found += _destination_pages(value, kid, {}, depth + 1)
    found += [page_of(d) for d in old_style.values()] if isinstance(old_style, dict) else []
    return found


def _roman(n):
    out = ""
    for v, r in ((1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"), (50, "l"),
                 (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")):
        while n >= v:
            out, n = out + r, n - v
    return out


def _page_labels(ranges, pages):
    """Each page's label as a reader shows it, from qpdf's page label ranges; None where none."""
    labels = [None] * pages
    ranges = sorted(ranges, key=lambda r: r["index"])
    for k, r in enumerate(ranges):
        end = ranges[k + 1]["index"] if k + 1 < len(ranges) else pages
        style, prefix = r["label"].get("/S"), r["label"].get("/P", "")
        prefix = prefix[2:] if isinstance(prefix, str) and prefix[:2] in ("u:", "b:") else prefix
        start = int(r["label"].get("/St", 1))
        for n in range(r["index"], min(end, pages)):
            v = start + n - r["index"]
            number = {"/D": str(v), "/r": _roman(v), "/R": _roman(v).upper(),
                      "/a": chr(97 + (v - 1) % 26) * ((v - 1) // 26 + 1),
                      "/A": chr(65 + (v - 1) % 26) * ((v - 1) // 26 + 1)}.get(style, "")
            labels[n] = str(prefix or "") + number
    return labels


def file_entries(folder):
    """(name, size, CRC-32) of every file under a folder, its name relative to the folder."""
    entries = []
    for top, dirs, files in os.walk(folder):
        dirs.sort()
        for n in files:
            p = os.path.join(top, n)
            with open(p, "rb") as f:
                data = f.read()
            entries.append((os.path.relpath(p, folder), len(data), "%08x" % zlib.crc32(data)))
    return sorted(entries)


def archive_facts(path):
    """The archive's entries as bsdtar takes them out: each file's name, size and CRC-32."""
    work = tempfile.mkdtemp(prefix="entries-")
    try:
        if _out(["bsdtar", "-xf", path, "-C", work]) is None:
            return None
        return {"entries": file_entries(work)}
    finally:
        shutil.rmtree(work, ignore_errors=True)


FACTS_OF = {"pdf": pdf_facts, "picture": image_facts, "media": media_facts, "archive": archive_facts}


@functools.lru_cache(maxsize=4096)
def _facts_of(path, kind, stamp):
    how = FACTS_OF.get(kind)
    found = how(path) if how else {}
    # As JSON keeps them (lists for tuples), so that facts counted now compare equal to facts the
    # corpus counted once and stored.
    return json.loads(json.dumps(found))


# The facts of the corpus's files, counted once when the corpus was made: by path.
_STORED = {}


def preload(stored):
    _STORED.update(stored)


def facts_of(path):
    """The facts of a file, counted once however many judges ask (a file written again under the
    same name is counted again; a corpus file's are those the corpus stored)."""
    if path in _STORED:
        return _STORED[path]
    try:
        st = os.stat(path)
    except OSError:
        return None
    if os.path.getsize(path) == 0:
        return None
    return _facts_of(path, kind_of(path), (st.st_mtime_ns, st.st_size, st.st_ino))


def units(path):
    """The pictures a file holds: a PDF's pages, a picture's frames, what a folder's files hold;
    None for a file of another kind."""
    kind = kind_of(path)
    if kind == "folder":
        counts = [units(os.path.join(path, n)) for n in sorted(os.listdir(path))]
        counts = [c for c in counts if c is not None]
        return sum(counts) if counts else None
    if kind == "pdf":
        return (facts_of(path) or {}).get("pages")
    if kind == "picture":
        return (facts_of(path) or {}).get("frames")
    return None


def _mean_tolerance(before, after):
    """How far a picture's mean colour may move in resampling, out of 255; None where it can't
    be judged. A side shrunk to fewer than 8 pixels is made of weighted sums that the kernel's
    weights decide (3 rows into 1 weigh the middle one most), not the plain mean of what each
    covers. A side of fewer than 8 pixels enlarged keeps its colours, but the soft edge between
    two of its pixels (a hard edge of transparency above all) is then a large share of it."""
    try:
        was = [int(n) for n in before["size"].split("x")]
        now = [int(n) for n in after["size"].split("x")]
    except (KeyError, AttributeError, ValueError):
        return 12
    if any(n < w and n < 8 for w, n in zip(was, now)):
        return None
    if any(n > w and w < 8 for w, n in zip(was, now)):
        return 24
    return 12


def same(fact, a, b, tolerance=12):
    # Containers count a codec's delay and padding in their length differently (Matroska's
    # Opus runs a tenth of a second longer than the same sound in MP4).
    if fact == "duration" and a is not None and b is not None:
        return abs(a - b) <= 0.15
    # Lossy formats, palettes and resampling move a picture's mean a little; a change of colour
    # moves it more.
    if fact == "mean colour" and a is not None and b is not None:
        return max(abs(x - y) for x, y in zip(a, b)) <= tolerance
    # Resampling keeps the mean transparency, lossy formats move it a little; its presence must
    # stay.
    # Where the mean colour may move twice as far (a side of a few pixels enlarged), so may this.
    if fact == "transparency" and a is not None and b is not None:
        return abs(a - b) <= 0.03 * tolerance / 12
    return a == b


# --- what a written file must hold, whatever its format says ------------------------------------

def content_problem(path):
    """Why a file a tool wrote holds nothing a person asked for; None when it holds something."""
    kind = kind_of(path)
    if kind == "folder":
        names = os.listdir(path)
        if not names:
            return "an empty folder"
        for n in sorted(names):
            why = content_problem(os.path.join(path, n))
            if why:
                return n + ": " + why
        return None
    if os.path.getsize(path) == 0:
        return "a file of no bytes"
    if kind == "pdf":
        facts = facts_of(path)
        if facts is not None and facts["pages"] == 0:
            return "a PDF of no pages"
    elif kind == "media":
        facts = facts_of(path)
        if facts is not None and not facts["streams"]:
            return "a media file with no stream"
        if facts is not None and "audio" in facts["streams"] and facts["duration"] == 0:
            return "a sound of no length"
    elif kind == "archive":
        facts = facts_of(path)
        if facts is not None and not facts["entries"]:
            return "an archive of no files"
    elif os.path.splitext(path)[1].lower() in (".txt", ".md", ".csv", ".json", ".html", ".srt", ".vtt"):
        with open(path, "rb") as f:
            if not f.read().strip():
                return "a text of nothing but blanks"
    return None


# --- what a mode may change ---------------------------------------------------------------------
# Every fact the judges count is kept unless a row here says otherwise. A row: the command (a
# regular expression matched against all of "tool.mode"), the facts it may change, the written
# file's extension it holds for ("" for any), an input tag it holds for ("" for any) and why.
PDF_DOCUMENT = ("labels", "bookmarks", "destinations", "links", "form fields")
# What each page holds besides its text, as compared page by page.
PAGE_PARTS = ("page label", "page links", "page form fields", "page bookmarks", "page destinations")
PICTURES = ("frames", "delays", "units")
SHAPE = ("size", "orientation")
EXCEPTIONS = [
    # What a format can hold.
    (r".*", PICTURES, r"\.(jpe?g|bmp|heic|heif|avif|jp2|j2k|ico|png|svg)$", "",
     "the written format holds one picture (PNG as written here, not APNG)"),
    (r".*", ("depth",), r"\.(jpe?g|webp|gif|bmp|ico|heic|heif)$", "",
     "the written format holds 8 bits a channel (HEIC as libheif's 8-bit encoder writes it)"),
    (r".*", ("profile",), r"\.(gif|bmp|ico)$", "", "the written format holds no colour profile"),
    (r".*", ("size",), r"\.ico$", "", "an icon holds at most 256×256: a larger picture is scaled to fit"),
    (r".*", ("profile",), r"\.(jp2|j2k)$", "",
     "libvips 8.14 writes JPEG 2000 without a colour profile: it is written in sRGB"),
    (r".*", ("profile",), "", "cmyk",
     "a CMYK picture is worked on and written in RGB: it comes out in sRGB, tagged so"),
    # Image tools that decode the first picture of a file, as their declarations say (image 0),
    # where no mend extended them to every frame.
    (r"imgconvert\.(gif|webp|tiff)", PICTURES, "", "pages",
     "conversion takes the first page of a multi-page file; animations are kept whole"),
    (r"imgconvert\.tiff", PICTURES, "", "animated", "conversion takes the first frame of an animation into TIFF"),
    (r"img(compress|transform|filter)\..*|erase\..*|upscale\..*|vision\..*", PICTURES, "", "",
     "decodes the first picture of a file only (image 0), as its declaration says"),
    (r"imgresize\..*|watermark\..*", PICTURES, "", "pages",
     "decodes the first page of a multi-page file (animations are kept whole)"),
    (r"img(resize|transform|filter|combine|split)\..*|watermark\..*|icons\..*|upscale\..*|erase\..*|vision\..*",
     ("depth",), "", "", "draws on a canvas of 8 bits a channel, as the image tools' declaration says"),
    (r".*", ("mean colour", "transparency"), r"\.gif$", "alpha",
     "GIF holds a pixel wholly transparent or wholly opaque: a half-transparent one becomes one of "
     "them"),
    (r".*", ("transparency",), r"\.(jpe?g|bmp)$", "",
     "the written format holds no transparency: the picture is drawn over white"),
    (r".*", ("mean colour", "marked corner"), r"\.(jpe?g|webp|heic|heif|jp2|j2k)$", "small|one-pixel",
     "lossy coding shares colour between neighbouring pixels: in a picture a few pixels across its "
     "one marked pixel and its mean colour blur"),
    # What a mode's work is to change.
    (r"imgfilter\..*|watermark\..*|vision\..*|erase\..*|imgcombine\..*", ("mean colour",), "", "",
     "filters, marks, cut-outs and canvases change the colours by their promise"),
    (r"imgtransform\.(square|circle|rounded|crop|trim|border)", ("mean colour", "transparency"), "", "",
     "cropping, clipping and bordering change which colours the picture holds (a border fills the "
     "canvas under the picture with its colour)"),
    (r"imgtransform\.(rotate|flipH|flipV|square|circle|border)", ("marked corner",), "", "",
     "turning and flipping move the marked corner; clipping and bordering cut or surround it"),
    (r"imgfilter\.(colorize|duotone|edges|emboss|halftone|invert|mono|noir|sketch|threshold)",
     ("marked corner",), "", "", "recolours the picture by its promise: its blue mark is blue no more"),
    (r"imgfilter\.sketch", ("transparency",), "", "",
     "the sketch is drawn over white, by its promise"),
    (r"imgcombine\..*|watermark\.(caption|tiled)", ("transparency",), "", "",
     "a sheet filled with its background, a caption bar or a pattern over the whole picture covers "
     "what was transparent"),
    (r"watermark\.(center|caption)", ("marked corner",), "", "small",
     "a mark or caption bar as large as a picture a few pixels across covers its marked pixel"),
    (r"imgresize\..*|upscale\..*", SHAPE, "", "", "resizing changes the size (exact: to the size asked)"),
    (r"imgtransform\.(rotate|square|circle|crop|trim|border)", SHAPE, "", "",
     "turning, cropping and bordering change the size and shape"),
    (r"vision\.(subjectcrop|sticker)", SHAPE, "", "", "crops to the subject"),
    (r"watermark\.caption", SHAPE, "", "", "adds a caption bar to the picture"),
    (r"imgcombine\..*", SHAPE + PICTURES, "", "",
     "lays the first picture of each file (image 0, as declared) out on a new canvas"),
    (r"imgsplit\.grid", SHAPE + ("units",), "", "", "cuts a picture into tiles"),
    (r"icons\..*", SHAPE + ("units",), "", "", "an icon set is the picture at several sizes"),
    (r"imgcompare\..*|pdfcompare\..*", SHAPE + PICTURES + ("pages", "page shapes", "mean colour") + PDF_DOCUMENT
     + PAGE_PARTS + ("page text",), "", "",
     "writes a new picture or document of the differences"),
    (r"pdfpages\.(extract|delete|duplicate)", ("pages", "page shapes", "units") + PDF_DOCUMENT, "", "",
     "keeps, removes or repeats the pages asked for: the document's totals change, while each page "
     "it keeps keeps its text, label, links, fields and the bookmarks and destinations that point "
     "at it"),
    (r"pdfpages\.(reverse|reorder|interleave)", ("labels",), "", "",
     "page labels move with their pages, so the ranges that number them change"),
    (r"pdfpages\.rotate|pdflayout\.(resize|autocrop)", ("page shapes",), "", "",
     "turns, resizes or crops pages"),
    (r"pdflayout\.(nup|booklet)", ("pages", "page shapes", "units") + PDF_DOCUMENT + PAGE_PARTS, "", "",
     "places several pages on each new sheet (their text is on it)"),
    (r"pdfsecure\..*", ("protected",), "", "", "protecting and unlocking is its work"),
    (r"pdfsign\..*", ("units",), "", "", "a picture given beside the PDF is the signature, not a page"),
    (r"pdfmerge\.merge", ("bookmarks", "pages", "page shapes", "labels", "page bookmarks"), "", "",
     "adds the pages of every file given (page labels move with them), one bookmark a file, as declared"),
    (r".*", ("streams", "shown size", "orientation"), r"\.(m4a|mp3|wav|flac|ogg|opus|aac|aiff?|caf)$", "",
     "written as a sound file: a video's picture is left out"),
    (r"video\.(crop|rotate)", ("shown size", "orientation"), "", "", "cropping and turning is its work"),
    (r"audio\.channels", ("channels", "silent channels", "channel order"), "", "",
     "changing the channels is its work (mono by default)"),
    (r"video\.mute", ("streams", "channels", "silent channels", "channel order", "duration"), "", "",
     "dropping the sound is its work (the length is then the picture's)"),
    (r"video\.speed|audio\.(speed|trim|silence)|video\.trim", ("duration",), "", "",
     "changing the length is its work"),
    (r"pdfcompress\.strong", PDF_DOCUMENT + PAGE_PARTS + ("page text",), "", "",
     "keeps nothing but a picture of each page, by its promise"),
    (r"pdfredact\..*", ("links", "form fields"), "", "",
     "a page with a redaction is flattened, its links and fields with it"),
    (r"pdfredact\..*", ("page links", "page form fields", "page text"), "", "redacted page",
     "a page with a redaction is flattened, its links and fields with it; pages without one keep "
     "everything"),
    (r"pdfredact\..*", ("bookmarks", "destinations", "page bookmarks", "page destinations"), "", "",
     "bookmark titles and destination names are text that may hold a redacted term, and they go "
     "with the redaction rather than keep it"),
    (r"pdfredact\..*", ("protected",), "", "locked",
     "a redacted copy of a PDF that needed its password is written without one, to be shared"),
    (r"img2pdf\..*|pdfmerge\.merge|pdfocr\..*", ("units",), "", "animated",
     "an animation is one picture: its first frame makes its page (each page of a multi-page file "
     "makes a page)"),
]


def allowed(command, fact, output, tags=frozenset()):
    ext = os.path.splitext(output.lower())[1]
    for cmd, facts, out_ext, tag, _ in EXCEPTIONS:
        if fact in facts and re.fullmatch(cmd, command) and (not out_ext or re.search(out_ext, ext)) \
                and (not tag or any(t in tags for t in tag.split("|"))):
            return True
    return False


# --- what a mode must write ---------------------------------------------------------------------
# Where a mode's output is not its input's facts kept but facts its inputs decide: the command
# (a regular expression matched against all of "tool.mode"), the fact, how its value follows from
# the inputs, and why.

def _entries_of(paths):
    """(name, size, CRC-32) of the files given, a folder's files under its name."""
    entries = []
    for p in paths:
        if os.path.isdir(p):
            entries += [(os.path.join(os.path.basename(p), n), size, crc) for n, size, crc in file_entries(p)]
        else:
            with open(p, "rb") as f:
                data = f.read()
            entries.append((os.path.basename(p), len(data), "%08x" % zlib.crc32(data)))
    return sorted(entries)


def _unpacked(paths):
    """The entries of every archive among the files given (office documents are zips too)."""
    entries = []
    for p in paths:
        entries += (archive_facts(p) or {}).get("entries") or []
    return sorted(tuple(e) for e in entries)


EXPECTED = [
    (r"archive\.zip", "entries", _entries_of,
     "holds exactly the files it is given (an archive among them as a file), each by its name, "
     "size and contents"),
    (r"archive\.unzip", "files", _unpacked,
     "takes out exactly the archive's entries, each by its name, size and contents"),
]


def expected_problems(command, inputs, outputs):
    """What a mode wrote that is not what its inputs decide (EXPECTED); and the facts compared."""
    problems, compared = [], 0
    for cmd, fact, rule, _ in EXPECTED:
        if not re.fullmatch(cmd, command):
            continue
        want = [list(e) for e in rule(list(inputs))]
        if fact == "files":
            got = [list(e) for o in outputs for e in (file_entries(o) if os.path.isdir(o) else _entries_of([o]))]
        else:
            got = [e for o in outputs for e in ((facts_of(o) or {}).get(fact) or [])]
        compared += 1
        if sorted(want) != sorted(got):
            missing = [e for e in want if e not in got]
            extra = [e for e in got if e not in want]
            problems.append("%s: %s wanted, %s written (missing %s, not wanted %s)" % (
                fact, len(want), len(got), _short(missing), _short(extra)))
    return problems, compared


def _overlap(words, other):
    return len(set(words) & set(other))


def page_problems(command, before, after, output, tags, seeks=None):
    """Page by page: each page of the input that the output keeps (found by its words, or in its
    place where its words went and the pages stayed as many) keeps its text, label, links, fields
    and the bookmarks and destinations that point at it, in one of its copies; and the facts
    compared. seeks: what the mode seeks in a page's words to redact it (None for a mode that
    redacts nothing)."""
    ins, outs = before.get("page facts") or [], after.get("page facts") or []
    problems, compared = [], 0
    for n, page in enumerate(ins):
        best = max((_overlap(page["text"], o["text"]) for o in outs), default=0)
        copies = [o for o in outs if page["text"] and best * 2 >= len(page["text"]) and
                  _overlap(page["text"], o["text"]) == best]
        if not copies and len(ins) == len(outs):
            copies = [outs[n]]
        if not copies:
            continue  # a page left out: the count of pages says whether it may be
        page_tags = set(tags)
        if seeks is not None and seeks.search(" ".join(page["text"])):
            page_tags.add("redacted page")

        def kept(fact, ok):
            nonlocal compared
            compared += 1
            if not ok and not allowed(command, fact, output, page_tags):
                problems.append("page %d's %s: %s before, %s after" % (
                    n + 1, fact[5:], _short(page[fact[5:]]), _short([c[fact[5:]] for c in copies])))
        kept("page text", any(set(page["text"]) <= set(c["text"]) for c in copies))
        if page["label"] is not None:
            kept("page label", any(c["label"] == page["label"] for c in copies))
        kept("page links", any(c["links"] >= page["links"] for c in copies))
        kept("page form fields", any(all(page["form fields"].count(f) <= c["form fields"].count(f)
                                         for f in page["form fields"]) for c in copies))
        kept("page bookmarks", sum(c["bookmarks"] for c in copies) >= page["bookmarks"])
        kept("page destinations", sum(c["destinations"] for c in copies) >= page["destinations"])
    return problems, compared


def conservation_problems(command, inputs, outputs, tags=frozenset(), params=None):
    """What a run lost or changed that no row of EXCEPTIONS allows, or wrote other than a row of
    EXPECTED wants; and the facts compared."""
    problems, compared = expected_problems(command, inputs, outputs)
    # One file written from one input of its kind (beside others of other kinds, such as the
    # picture a PDF is signed with): what that input held, it holds.
    same_kind = [i for i in inputs if len(outputs) == 1 and kind_of(i) == kind_of(outputs[0])]
    if len(same_kind) == 1:
        before = facts_of(same_kind[0])
        after = facts_of(outputs[0])
        if before and after is None:
            return ["its judge can't read what it wrote"], 0
        for fact, was in sorted((before or {}).items()):
            if was is None or after.get(fact) is None and fact == "delays" or fact == "page facts":
                continue
            if any(re.fullmatch(cmd, command) and f == fact for cmd, f, _, _ in EXPECTED):
                continue
            now = after.get(fact)
            tolerance = _mean_tolerance(before, after) if fact in ("mean colour", "transparency") else 12
            if tolerance is None and fact == "transparency":
                # Shrunk to a few pixels, its share of transparency is the kernel's weighing: only
                # whether it has any must stay.
                tolerance, was, now = 0, True, now is not None
            if tolerance is None:
                continue
            compared += 1
            if not same(fact, was, now, tolerance) and not allowed(command, fact, outputs[0], tags):
                problems.append("%s: %s before, %s after" % (fact, _short(was), _short(now)))
        if before and "page facts" in before:
            found, n = page_problems(command, before, after, outputs[0], tags, _seeks(command, params or {}))
            problems += found
            compared += n
    # Pages and frames across kinds and files: what the inputs held, the outputs hold.
    ins = [units(i) for i in inputs]
    outs = [units(o) for o in outputs]
    if ins and outs and None not in ins and None not in outs:
        compared += 1
        if sum(ins) != sum(outs) and not all(allowed(command, "units", o, tags) for o in outputs):
            problems.append("pages and frames: %d in what it read, %d in what it wrote" % (sum(ins), sum(outs)))
    return problems, compared


def _seeks(command, params):
    """What a redaction looks for in a page's words: the terms it is given, or emails and numbers."""
    if command == "pdfredact.terms":
        terms = [t.strip() for t in params.get("terms", "").split(",") if t.strip()]
        return re.compile("|".join(re.escape(t) for t in terms), re.I) if terms else None
    if command == "pdfredact.pii":
        return re.compile(r"@|\d{3}")
    return None


def _short(v):
    text = str(v)
    return text if len(text) <= 120 else text[:117] + "…"


