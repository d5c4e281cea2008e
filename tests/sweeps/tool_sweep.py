#!/usr/bin/env python3
"""Every file tool's every mode over every corpus file it accepts, under the sanitizers: no
sanitizer report; exit 0 means what it wrote passes an outside judge (qpdf, identify, vipsheader,
ffprobe, unzip, bsdtar, xmllint); exit 1 means exactly one sentence on standard error.

The full set is too long for every test run: each run draws up to SWEEP_PAIRS modes (50 unless
set), each with one input drawn at random, and fills what is left of that budget with more pairs
drawn at random. The seed is printed; SWEEP_SEED repeats a run, SWEEP_ALL=1 runs every pair (give
it SWEEP_SECONDS too: a sweep stops starting cases after SWEEP_SECONDS, 420 unless set). Tools
that act on this computer and modes that need a model that isn't installed are left out. Every
input is a copy of its own, which the tool must leave as it was (unless moving it is its work).

Usage: tool_sweep.py QUORVANT CATALOGUE_LISTING CORPUS_FOLDER"""
import hashlib
import os
import shutil
import sys
import tempfile

# The helpers are imported from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sweeplib  # noqa: E402

# Values a tool needs before it does any work (else it asks, and a prompt is a failure in a
# script): passwords, terms, a second name. Keyed by tool, or tool.mode.
NEEDED = {
    "fileencrypt": {"password": "sweep-pass"},
    "pdfsecure": {"user": "sweep-pass", "owner": "sweep-owner"},
    "pdfredact.terms": {"terms": "Hello, page"},
}
# Commands whose work is to move or rename their inputs.
MOVES_INPUTS = {"rename.apply", "duplicates.trash"}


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
    copies = []
    for i in inputs:
        to = os.path.join(stage, os.path.basename(i))
        (shutil.copytree if os.path.isdir(i) else shutil.copyfile)(i, to)
        copies.append(to)
    return copies


def all_pairs(tools, rng):
    """(command, tool, inputs) for every mode of every file tool and every accepted corpus file; tools
    that take several files also get one pair of two of their inputs per mode."""
    pairs, modes = [], []
    for tool in tools:
        if tool["input"] != "files" or tool["actsOnComputer"] or not tool["accepts"]:
            continue
        for mode in tool["modes"]:
            if mode["needsModel"]:
                continue
            command = tool["id"] + "." + mode["id"]
            modes.append(command)
            for f in tool["accepts"]:
                pairs.append((command, tool["id"], (f,)))
            if tool["multiple"] and len(tool["accepts"]) > 1:
                pairs.append((command, tool["id"], tuple(sorted(rng.sample(tool["accepts"], 2)))))
    return pairs, modes


def choose(pairs, modes, rng, budget):
    if sweeplib.run_all():
        return pairs
    by_mode = {}
    for p in pairs:
        by_mode.setdefault(p[0], []).append(p)
    chosen = [rng.choice(by_mode[m]) for m in modes]
    rng.shuffle(chosen)
    chosen = chosen[:budget]
    rest = [p for p in pairs if p not in set(chosen)]
    chosen += rng.sample(rest, max(0, min(len(rest), budget - len(chosen))))
    return chosen


def check(sweep, tools, pair):
    command, tool, inputs = pair
    rel = ", ".join(os.path.relpath(i, sweep.corpus) for i in inputs)
    what = "%s on %s" % (command, rel)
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
    elif code == 0:
        for f in sweeplib.written_files(stdout, out):
            why, _ = sweeplib.judge(f)
            if why:
                problems.append("wrote %s, which its judge refuses: %s" % (os.path.basename(f), why))
    elif code == 1:
        # Several inputs may each have their sentence; one input has exactly one.
        if len(inputs) == 1:
            why = sweeplib.one_sentence_problem(stderr)
            if why:
                problems.append(why)
        elif sweeplib.CHATTER.search(stderr) or not stderr.strip():
            problems.append("failed with a library's words, or none, on standard error")
    else:
        problems.append("exit status %s" % code)
    sweep.settle(what, problems, stderr, command, inputs)
    shutil.rmtree(os.path.dirname(copies[0]), ignore_errors=True)
    shutil.rmtree(out, ignore_errors=True)
    return code


def main():
    sweep = sweeplib.Sweep("tool sweep", sys.argv)
    rng = sweeplib.seeded_random()
    tools = sweep.catalogue()
    pairs, modes = all_pairs(tools, rng)
    budget = int(os.environ.get("SWEEP_PAIRS", "50"))
    chosen = choose(pairs, modes, rng, budget)
    print("%d file tool modes, %d tool × input pairs in all; running %d" % (len(modes), len(pairs),
                                                                          len(chosen)))
    by_id = {t["id"]: t for t in tools}
    codes = [c for c in sweeplib.parallel(sweep, chosen, lambda p: check(sweep, by_id, p)) if c is not None]
    ok = sum(1 for c in codes if c == 0)
    return sweep.finish("%d pairs, %d written, %d refused" % (len(codes), ok, len(codes) - ok))


if __name__ == "__main__":
    sys.exit(main())
