#!/usr/bin/env python3
"""The compiled-once check over small trees of its own: each case writes a few sources under src/
and a compile_commands.json naming where each is compiled, then runs
scripts/check-compiled-once.py (argument 1) on them."""
import json
import pathlib
import subprocess
import sys
import tempfile

check = pathlib.Path(sys.argv[1]).resolve()

# (name, sources under src/, compilations as (source, object file under build/), expected exit,
#  lines the report must hold)
CASES = [
    ("each source once",
     ["a.cpp", "b/c.cpp"],
     [("a.cpp", "src/CMakeFiles/lib_a.dir/a.cpp.o"), ("b/c.cpp", "src/b/CMakeFiles/c.dir/c.cpp.o")],
     0, ["each of 2 sources compiled once"]),
    ("a source in two targets",
     ["a.cpp", "b.cpp"],
     [("a.cpp", "src/CMakeFiles/lib.dir/a.cpp.o"), ("a.cpp", "tests/CMakeFiles/test.dir/a.cpp.o"),
      ("b.cpp", "src/CMakeFiles/lib.dir/b.cpp.o")],
     1, ["src/a.cpp: compiled into lib, test", "1 sources compiled more than once (2 compilations)"]),
    ("an empty list",
     ["a.cpp"], [],
     1, ["no source under"]),
    ("objects where no target puts them",
     ["a.cpp"], [("a.cpp", "objects/a.cpp.o")],
     1, ["src/a.cpp: its object file objects/a.cpp.o is in no target's folder"]),
    ("an object outside the build folder",
     ["a.cpp", "b.cpp"],
     [("a.cpp", "src/CMakeFiles/lib.dir/a.cpp.o"), ("b.cpp", "../elsewhere/b.cpp.o")],
     1, ["src/b.cpp: its object file ", "elsewhere/b.cpp.o is outside the build folder "]),
    ("one object where no target puts it",
     ["a.cpp", "b.cpp"],
     [("a.cpp", "src/CMakeFiles/lib.dir/a.cpp.o"), ("b.cpp", "objects/b.cpp.o")],
     1, ["src/b.cpp: its object file objects/b.cpp.o is in no target's folder"]),
    ("a source compiled nowhere",
     ["a.cpp", "b.cpp"],
     [("a.cpp", "src/CMakeFiles/lib.dir/a.cpp.o")],
     1, ["src/b.cpp: compiled nowhere"]),
]


def run_case(sources, compilations):
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        for name in sources:
            path = root / "src" / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("int f();\n")
        build = root / "build"
        build.mkdir()
        entries = [{"directory": str(build), "file": str(root / "src" / source),
                    "command": f"c++ -c {root / 'src' / source} -o {output}", "output": output}
                   for source, output in compilations]
        commands = build / "compile_commands.json"
        commands.write_text(json.dumps(entries))
        done = subprocess.run([sys.executable, str(check), str(commands), str(root)],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


failures = 0
for name, sources, compilations, code, lines in CASES:
    got, report = run_case(sources, compilations)
    missing = [line for line in lines if line not in report]
    # Every fault is one line of its own; a source that is found is never "no source".
    if "Traceback" in report or (lines and "no source under" not in lines[0]
                                 and "no source under" in report):
        missing.append("a report without a traceback or a wrong \"no source under\"")
    if got != code or missing:
        failures += 1
        print(f"FAIL {name}: exit {got} (expected {code}), missing {missing}\n{report}")
    else:
        print(f"ok   {name}")
sys.exit(1 if failures else 0)
