# Shared by the sweeps: running the real program in a home of its own, telling a sanitizer report
# from a failure in one sentence, judging written files with programs we did not write, sampling
# with a printed seed, and the list of faults known to be mended elsewhere.
import concurrent.futures
import hashlib
import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import facts

SANITIZER = re.compile(
    r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: (Address|UndefinedBehavior|Leak)Sanitizer")
# Words that give away a library talking on standard error instead of our one sentence.
CHATTER = re.compile(r"WARNING|CRITICAL|GLib|GModule|VIPS|\(process:|Connection (Error|Null)|^\s*at ")
RUN_LIMIT = 180  # a hang guard for one run under the sanitizers, not a speed goal


class Sweep:
    """One sweep's program, corpus, scratch home, counters and report."""

    def __init__(self, name, argv):
        if len(argv) < 4:
            sys.exit("usage: %s QUORVANT CATALOGUE_LISTING CORPUS_FOLDER" % name)
        self.name = name
        self.quorvant, self.listing_program, self.corpus = argv[1], argv[2], argv[3]
        self.work = tempfile.mkdtemp(prefix="sweep-")
        self.home = os.path.join(self.work, "home")
        for sub in ("", "data", "config", "cache", "run"):
            os.makedirs(os.path.join(self.home, sub), mode=0o700, exist_ok=True)
        self.env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                        XDG_RUNTIME_DIR=os.path.join(self.home, "run"), LC_ALL="C.UTF-8", TZ="UTC",
                        OMP_THREAD_LIMIT="1")
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        with open(os.path.join(self.corpus, "manifest.json")) as f:
            self.manifest = json.load(f)
        facts.preload({os.path.join(self.corpus, e["name"]): e.get("facts") for e in self.manifest["entries"]})
        self.failures = []
        self.known_seen = {}  # (row, what is wrong) of KNOWN -> the cases it explained
        self.known_ran = set()  # rows of KNOWN whose command and inputs this sweep ran
        self.key = {"conservation sweep": "conservation", "canary sweep": "canaries",
                    "tool sweep": "tools"}[name]
        self.started = time.monotonic()
        self.count = 0
        self.skipped = 0
        self.lock = threading.Lock()

    # --- the catalogue ---------------------------------------------------------------------------

    def catalogue(self):
        files = [os.path.join(self.corpus, e["name"]) for e in self.manifest["entries"]]
        out = subprocess.run([self.listing_program] + files, stdout=subprocess.PIPE, check=True,
                             env=self.env, timeout=120).stdout
        return json.loads(out)["tools"]

    def files(self, tag=None):
        return [os.path.join(self.corpus, e["name"]) for e in self.manifest["entries"]
                if tag is None or tag in e["tags"]]

    def tags(self, path):
        rel = os.path.relpath(path, self.corpus)
        for e in self.manifest["entries"]:
            if e["name"] == rel:
                return set(e["tags"])
        return set()

    # --- running --------------------------------------------------------------------------------

    def run(self, command, files, params=None, out=None, text=None):
        """Runs `quorvant run COMMAND -p k=v… -o OUT FILES…`; returns (code, stdout, stderr)."""
        out = out or tempfile.mkdtemp(dir=self.work, prefix="out-")
        argv = [self.quorvant, "run", command]
        for k, v in (params or {}).items():
            argv += ["-p", "%s=%s" % (k, v)]
        if text is not None:
            argv += ["-t", text]
        argv += ["-o", out, "--"] + list(files)
        for attempt in (1, 2):
            try:
                done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      stdin=subprocess.DEVNULL, env=self.env, timeout=RUN_LIMIT,
                                      cwd=self.work)
                code, stdout, stderr = done.returncode, done.stdout, done.stderr
            except subprocess.TimeoutExpired as e:
                code, stdout, stderr = "timeout", e.stdout or b"", e.stderr or b""
            self.count += 1
            # LeakSanitizer's own tracer can crash at exit ("Tracer caught signal 11"), a rare fault
            # of the sanitizer runtime that says nothing about the program: the run goes once more,
            # into an empty folder, as tests/retry-lsan-crash.sh does for the test programs.
            if attempt == 1 and code != 0 and b"Tracer caught signal" in stderr and \
                    b"LeakSanitizer has encountered a fatal error" in stderr:
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                continue
            break
        return code, stdout.decode("utf-8", "replace"), stderr.decode("utf-8", "replace"), out

    # --- verdicts -------------------------------------------------------------------------------

    def fail(self, what, why, stderr=""):
        # Said at once, so that a run stopped by its time limit still tells what it found.
        with self.lock:
            self.failures.append((what, why, stderr))
            print("FAILED: %s: %s" % (what, why), flush=True)
            for line in stderr.strip().splitlines()[:25]:
                print("    stderr: " + line, flush=True)

    def out_of_time(self):
        """True once the sweep has run for SWEEP_SECONDS (840 unless set, just within the test's
        time limit): the cases left are not run, and the sweep fails for them, since a case not
        run is a case not checked."""
        return time.monotonic() - self.started > float(os.environ.get("SWEEP_SECONDS", "840"))

    def settle(self, what, problems, stderr="", command="", inputs=()):
        """Records the problems of one case, unless a known fault explains them."""
        with self.lock:
            self.known_ran.update(_known_rows(command, inputs))
        for p in problems:
            known = known_reason(command, inputs, p)
            if known:
                with self.lock:
                    self.known_seen.setdefault(known, []).append(what + ": " + p)
            else:
                self.fail(what, p, stderr)
        return not problems

    def finish(self, summary):
        took = time.monotonic() - self.started
        for (row, reason), cases in sorted(self.known_seen.items()):
            print("KNOWN FAULT (%d case%s): %s — e.g. %s" % (len(cases), "" if len(cases) == 1 else "s",
                                                           reason, cases[0]))
        seen = {row for row, _ in self.known_seen}
        for row in sorted(self.known_ran - seen):
            sweep, cmd, inp, found, reason = KNOWN[row]
            # The random sample draws a row's cases by chance, so only the sweeps that run every
            # case can tell that a fault is gone.
            if sweep == self.key and sweep != "tools" and not self.skipped:
                self.fail("%s on /%s/" % (cmd, inp), "mended: remove its row from sweeplib.KNOWN "
                          "(no longer %s: %s)" % (found, reason))
        if self.skipped:
            self.fail("%d cases" % self.skipped, "not run: the sweep ran out of its %s s" % (
                os.environ.get("SWEEP_SECONDS", "840")))
        print("%s: %s; %d program runs in %.0f s; %d failed" % (self.name, summary, self.count, took,
                                                                 len(self.failures)))
        if not os.environ.get("SWEEP_KEEP"):
            shutil.rmtree(self.work, ignore_errors=True)
        else:
            print("kept " + self.work)
        return 1 if self.failures else 0


def parallel(sweep, jobs, work):
    """Runs work(job) for every job on SWEEP_JOBS threads (2 unless set, the processors the test
    is given), each waiting on the programs it starts, until the sweep runs out of time; the
    results of the jobs run (None for those left out), in job order."""
    def guarded(job):
        if sweep.out_of_time():
            with sweep.lock:
                sweep.skipped += 1
            return None
        return work(job)
    n = int(os.environ.get("SWEEP_JOBS", "2"))
    with concurrent.futures.ThreadPoolExecutor(max(n, 1)) as pool:
        return list(pool.map(guarded, jobs))


def commit_seed():
    """A seed drawn from the program's sources as they are in the working tree: each change to
    the program, committed or not, samples other pairs, and a run of the same sources, CI's among
    them, samples the same ones again (a change to the sweeps' own tables alone draws the same
    pairs, so that the faults they list are the ones the next run meets)."""
    here = os.path.dirname(os.path.abspath(__file__))

    def git(where, *args):
        return subprocess.run(["git", "-C", where] + list(args), capture_output=True,
                              timeout=60).stdout
    try:
        tree = git(here, "rev-parse", "HEAD:src").strip()
        top = git(here, "rev-parse", "--show-toplevel").decode().strip()
        if not tree or not top:
            return 1
        h = hashlib.sha256(tree)
        # What differs from the commit, and files git doesn't track yet, by their contents.
        h.update(git(top, "diff", "HEAD", "--", "src"))
        for name in sorted(git(top, "ls-files", "--others", "--exclude-standard", "-z", "--", "src").split(b"\0")):
            if name:
                h.update(name)
                with open(os.path.join(top, name.decode()), "rb") as f:
                    h.update(f.read())
    except (OSError, subprocess.SubprocessError):
        return 1
    return int(h.hexdigest()[:8], 16) % 10 ** 6 + 1


def seeded_random():
    seed = os.environ.get("SWEEP_SEED")
    seed = int(seed) if seed else commit_seed()
    print("seed %d (run again with SWEEP_SEED=%d; SWEEP_ALL=1 runs every case)" % (seed, seed))
    return random.Random(seed)


def run_all():
    return os.environ.get("SWEEP_ALL", "") not in ("", "0")


def sanitizer_report(stderr):
    return bool(SANITIZER.search(stderr))


def one_sentence_problem(stderr):
    """Why standard error is not exactly one sentence of ours; None when it is."""
    lines = stderr.rstrip("\n").split("\n")
    if stderr.strip() == "":
        return "failed without a word on standard error"
    if len(lines) != 1:
        return "failed with %d lines on standard error" % len(lines)
    line = lines[0]
    if CHATTER.search(line):
        return "failed with a library's words on standard error"
    return None


# --- judges -------------------------------------------------------------------------------------

IMAGE_BY_VIPS = {".heic", ".heif", ".avif", ".jp2", ".j2k", ".jxl"}
IMAGE_BY_MAGICK = {".png", ".jpg", ".jpeg", ".gif", ".bmp", ".ico", ".tif", ".tiff", ".webp"}
MEDIA = {".mp4", ".m4v", ".mov", ".mkv", ".webm", ".mp3", ".m4a", ".wav", ".flac", ".ogg", ".opus",
         ".aac", ".aif", ".aiff", ".caf", ".avi", ".gif_"}
ZIPPED = {".zip", ".docx", ".xlsx", ".pptx", ".odt", ".ods", ".odp", ".epub"}
TARRED = (".tar", ".tgz", ".tar.gz", ".tar.xz", ".tar.bz2", ".tar.zst", ".7z")
TEXT = {".txt", ".csv", ".md", ".srt", ".vtt", ".tsv", ".log", ".css", ".js"}
PASSWORDS = ["", "secret", "sweep-pass"]


def _quiet(argv, timeout=120):
    try:
        done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)
    except subprocess.TimeoutExpired:
        return 124, b"", b"judge timed out"
    return done.returncode, done.stdout, done.stderr


# Warnings ImageMagick 6 gives of files that are sound, about itself rather than the file:
# libtiff's note on a private tag it has no name for (Windows' XP tags, which exiftool writes), and
# its check of a WebP's XMP, which fails on every WebP that has XMP, exiftool's own included (the
# packet itself is then checked with xmllint).
IMAGEMAGICK_QUIRKS = (re.compile(r"Unknown field with tag \d+ \(0x[0-9a-f]+\) encountered"),
                      re.compile(r"CorruptImageProfile .*\(XMP\)"))


def _identify(path):
    """None when ImageMagick reads the picture without a warning that is about the file; else why
    not. A picture wider or taller than ImageMagick's policy allows (16K), which it refuses without
    a word or with "exceeds limit", is read by libvips instead."""
    code, out, err = _quiet(["identify", "-regard-warnings", path])
    if code == 0:
        return None
    text = err.decode("utf-8", "replace").strip()
    if not text or "width or height exceeds limit" in text:
        fields = facts.vips_fields(path)
        if fields and max(int(fields["width"]), int(fields["height"])) > 16000:
            return None
        return "identify refused it without a word"
    lines = [line for line in text.splitlines() if line.strip()]
    if all(any(q.search(line) for q in IMAGEMAGICK_QUIRKS) for line in lines):
        code, _, err = _quiet(["identify", path])
        if code != 0:
            return "identify: " + err.decode("utf-8", "replace").strip()[-300:]
        if any("(XMP)" in line for line in lines):
            xmp = (facts.exiftool(["-b", "-XMP", path]) or "").encode()
            lint = subprocess.run(["xmllint", "--noout", "-"], input=xmp, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE)
            if not xmp or lint.returncode != 0:
                return "XMP is not well-formed: " + lint.stderr.decode("utf-8", "replace").strip()[-300:]
        return None
    return "identify: " + text[-300:]


def judge(path):
    """None when an outside program reads the written file (or every file of a written folder)
    as what its name says; else why not. The second value names the judge."""
    if os.path.isdir(path):
        # Whether the folder holds anything is facts.content_problem's question.
        for n in sorted(os.listdir(path)):
            why, _ = judge(os.path.join(path, n))
            if why:
                return n + ": " + why, "folder"
        return None, "folder"
    if not os.path.exists(path):
        return "named on standard output but not there", "ls"
    if os.path.getsize(path) == 0:
        return "empty", "size"
    lower = path.lower()
    ext = os.path.splitext(lower)[1]
    if ext == ".pdf":
        for pw in PASSWORDS:
            code, out, err = _quiet(["qpdf", "--check"] + (["--password=" + pw] if pw else []) + [path])
            if code == 0:
                return None, "qpdf"
            if b"invalid password" not in err:
                break
        return "qpdf --check: " + (err or out).decode("utf-8", "replace").strip()[-300:], "qpdf"
    if ext in IMAGE_BY_VIPS:
        why = facts.vips_error(path)
        return (None if why is None else "libvips: " + why[-300:]), "libvips"
    if ext in IMAGE_BY_MAGICK:
        return _identify(path), "identify"
    if ext in MEDIA:
        code, out, err = _quiet(["ffprobe", "-v", "error", "-show_format", "-show_streams", path])
        bad = code != 0 or err.strip()
        return ("ffprobe: " + err.decode("utf-8", "replace").strip()[-300:] if bad else None), "ffprobe"
    if ext in ZIPPED:
        code, out, err = _quiet(["unzip", "-tq", path])
        return (None if code == 0 else "unzip -t: " + (out + err).decode("utf-8", "replace").strip()[-300:]), "unzip"
    if lower.endswith(TARRED):
        code, out, err = _quiet(["bsdtar", "-tf", path])
        return (None if code == 0 else "bsdtar: " + err.decode("utf-8", "replace").strip()[-300:]), "bsdtar"
    if ext in (".svg", ".xml"):
        code, out, err = _quiet(["xmllint", "--noout", path])
        return (None if code == 0 else "xmllint: " + err.decode("utf-8", "replace").strip()[-300:]), "xmllint"
    if ext in (".html", ".htm"):
        code, out, err = _quiet(["xmllint", "--html", "--noout", path])
        return (None if code == 0 else "xmllint --html: " + err.decode("utf-8", "replace").strip()[-300:]), "xmllint"
    with open(path, "rb") as f:
        data = f.read()
    if ext == ".json":
        try:
            json.loads(data.decode("utf-8"))
            return None, "json"
        except ValueError as e:
            return "not JSON: %s" % e, "json"
    if ext == ".icns":
        return _icns_problem(data), "icns"
    if ext == ".qvnt":
        return (None if data.startswith(b"QVNT1") else "no QVNT1 header"), "header"
    if ext in TEXT:
        try:
            data.decode("utf-8")
            return None, "utf-8"
        except UnicodeDecodeError:
            return "not UTF-8", "utf-8"
    return None, "unjudged"


def _icns_problem(data):
    """ImageMagick reads no ICNS: its header and entries are checked here, each entry's PNG by
    identify."""
    if data[:4] != b"icns" or int.from_bytes(data[4:8], "big") != len(data):
        return "no ICNS header of the file's length"
    at = 8
    while at < len(data):
        size = int.from_bytes(data[at + 4:at + 8], "big")
        if size < 8 or at + size > len(data):
            return "an ICNS entry runs past the end"
        body = data[at + 8:at + size]
        if body.startswith(b"\x89PNG"):
            done = subprocess.run(["identify", "-regard-warnings", "png:-"], input=body,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
            if done.returncode != 0:
                return "an ICNS entry's PNG: " + done.stderr.decode("utf-8", "replace")[-200:]
        at += size
    return None


def written_files(stdout, out):
    """The files a run named on standard output, when it named files: every line a path."""
    lines = [l for l in stdout.split("\n") if l]
    if lines and all(os.path.isabs(l) for l in lines):
        return lines
    return []


# --- faults known and not yet mended -------------------------------------------------------------
# Faults the sweeps find that are not mended yet, kept apart from facts.EXCEPTIONS (what a mode is
# meant to change) and from tool_sweep.REFUSALS (where a refusal is right). A row: the sweep whose
# runs meet the fault ("conservation", "canaries", or "tools" for a pair the tool sweep drew; it
# is excused in the others too), the command (a regular expression matched against all of
# "tool.mode"), the inputs (searched in their file names, joined by spaces), the problem (searched
# in what the sweep found: the fact, the judge or the verdict) and one line on what is wrong. A
# listed fault is said as known and passes; a row whose sweep ran its cases without meeting its
# fault in any of them fails as mended, so the list only shrinks. Remove a row with its mend.
KNOWN = [
]


def _known_rows(command, inputs):
    names = " ".join(os.path.basename(i) for i in inputs)
    return [n for n, (_, cmd, inp, _, _) in enumerate(KNOWN)
            if re.fullmatch(cmd, command) and re.search(inp, names)]


def known_reason(command, inputs, problem):
    """The known fault that explains the problem, as (row number, what is wrong); None if none does."""
    for n in _known_rows(command, inputs):
        if re.search(KNOWN[n][3], problem):
            return n, KNOWN[n][4]
    return None
