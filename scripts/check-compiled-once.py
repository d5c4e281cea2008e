#!/usr/bin/env python3
"""Checks that each source under src/ is compiled into one binary of the build only.

Reads a build's compile_commands.json (argument 1; argument 2 is the source tree, default ".").
What two binaries share belongs in a library both link, never in a second compilation: test
programs, fuzz harnesses and benchmarks link the objects the program and its modules are made of.
Prints each source compiled more than once with its targets; exits 1 when there is one. A check
that matches nothing proves nothing, so it exits 1 too when no source under src/ was found at all (a
wrong folder or an empty database), when a source's object file is not where a target's objects
go or outside the build folder (so its target can't be told), and when a source under src/ is
compiled nowhere. Each fault is one line.
"""
import collections
import json
import pathlib
import re
import shlex
import sys

commands = pathlib.Path(sys.argv[1])
root = pathlib.Path(sys.argv[2] if len(sys.argv) > 2 else ".").resolve()
src = root / "src"
# An object file lands in <folder of the defining CMakeLists>/CMakeFiles/<target>.dir/.
object_path = re.compile(r"^(?:(.*)/)?CMakeFiles/([^/]+)\.dir/")


def object_file(entry):
    if "output" in entry:
        return entry["output"]
    words = entry.get("arguments") or shlex.split(entry["command"])
    return words[words.index("-o") + 1]


builds = collections.defaultdict(list)
listed = set()
faults = []
for entry in json.loads(commands.read_text(encoding="utf-8")):
    source = pathlib.Path(entry["directory"], entry["file"]).resolve()
    if src not in source.parents:
        continue
    name = source.relative_to(root).as_posix()
    listed.add(name)
    folder = pathlib.Path(entry["directory"]).resolve()
    output = pathlib.Path(folder, object_file(entry)).resolve()
    if folder not in output.parents:
        faults.append(f"{name}: its object file {output} is outside the build folder {folder}")
        continue
    binary = output.relative_to(folder).as_posix()
    match = object_path.match(binary)
    if not match:
        faults.append(f"{name}: its object file {binary} is in no target's folder")
        continue
    builds[name].append(match.group(2))

if not listed:
    print(f"no source under {src} in {commands}")
    sys.exit(1)
for path in sorted(src.rglob("*.cpp")):
    if path.relative_to(root).as_posix() not in listed:
        faults.append(f"{path.relative_to(root).as_posix()}: compiled nowhere")
twice = {source: targets for source, targets in sorted(builds.items()) if len(targets) > 1}
for source, targets in twice.items():
    faults.append(f"{source}: compiled into {', '.join(targets)}")
for fault in faults:
    print(fault)
if twice:
    compilations = sum(len(targets) for targets in twice.values())
    print(f"{len(twice)} sources compiled more than once ({compilations} compilations)")
if faults:
    sys.exit(1)
print(f"each of {len(builds)} sources compiled once")
