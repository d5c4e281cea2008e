#!/usr/bin/env python3
"""The call-circle check over small trees of its own: each case compiles a few files, writes their
compile_commands.json and runs scripts/check-call-circles.py (argument 1) on them."""
import json
import pathlib
import subprocess
import sys
import tempfile

check = pathlib.Path(sys.argv[1]).resolve()

HEADER = """
#pragma once
struct Shape {
    virtual ~Shape() {}
    virtual int sides() const;
};
inline int twice(int x) { return x * 2; }
int one();
int two();
int three();
"""

KNOWN_AB = [("src/a.cpp", "src/b.cpp"), ("src/b.cpp", "src/a.cpp")]

# (name, files under src/, expected exit, lines the report must hold, uses listed as known)
CASES = [
    ("a chain in one direction",
     {"a.cpp": "int one() { return two(); }",
      "b.cpp": "int two() { return three(); }",
      "c.cpp": "int three() { return twice(3); }"},
     0, ["0 new"]),
    ("two files that call each other",
     {"a.cpp": "int one() { return two(); }",
      "b.cpp": "int two() { return one() + 1; }"},
     1, ["src/a.cpp -> src/b.cpp  NEW: two()", "src/b.cpp -> src/a.cpp  NEW: one()"]),
    ("a circle around three files",
     {"a.cpp": "int one() { return two(); }",
      "b.cpp": "int two() { return three(); }",
      "c.cpp": "int three() { return one(); }"},
     1, ["circle of 3 files:",
         "new use inside a circle: src/a.cpp -> src/b.cpp -> src/c.cpp -> src/a.cpp"]),
    # Constructing a class uses its vtable, which the file of its first member function holds.
    ("a circle closed by a class's vtable",
     {"a.cpp": "int one() { Shape s; return 1; }",
      "b.cpp": "int Shape::sides() const { return one(); }"},
     1, ["src/a.cpp -> src/b.cpp  NEW: vtable for Shape", "src/b.cpp -> src/a.cpp  NEW: one()"]),
    # An inline function every user compiles for itself joins no one.
    ("an inline function both use",
     {"a.cpp": "int one() { return twice(1) + two(); }",
      "b.cpp": "int two() { return twice(2); }"},
     0, ["0 new"]),
    ("a known circle",
     {"a.cpp": "int one() { return two(); }",
      "b.cpp": "int two() { return one() + 1; }"},
     0, ["src/a.cpp -> src/b.cpp: two()", "0 new"], KNOWN_AB),
    ("a third file joining a known circle",
     {"a.cpp": "int one() { return two(); }",
      "b.cpp": "int two() { return one() + three(); }",
      "c.cpp": "int three() { return one(); }"},
     1, ["src/b.cpp -> src/c.cpp  NEW: three()", "src/c.cpp -> src/a.cpp  NEW: one()", "(2 new)"],
     KNOWN_AB),
    ("a known circle taken apart",
     {"a.cpp": "int one() { return two(); }",
      "b.cpp": "int two() { return 2; }"},
     0, ["no longer in a circle, remove from KNOWN: src/b.cpp -> src/a.cpp"], KNOWN_AB),
]


def run_case(files, known):
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        program = root / "check.py"
        listed = "".join(f"    {use!r},\n" for use in known)
        program.write_text(check.read_text().replace("KNOWN = set([\n", "KNOWN = set([\n" + listed))
        (root / "src").mkdir()
        (root / "src" / "common.hpp").write_text(HEADER)
        entries = []
        for name, body in files.items():
            source = root / "src" / name
            source.write_text('#include "common.hpp"\n' + body + "\n")
            output = root / "build" / (name + ".o")
            output.parent.mkdir(exist_ok=True)
            subprocess.run(["c++", "-c", "-O0", str(source), "-o", str(output)], check=True)
            entries.append({"directory": str(root / "build"), "file": str(source),
                            "command": f"c++ -c {source} -o {output}", "output": str(output)})
        commands = root / "build" / "compile_commands.json"
        commands.write_text(json.dumps(entries))
        done = subprocess.run([sys.executable, str(program), str(commands), str(root)],
                              capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


failures = 0
for name, files, code, lines, *known in CASES:
    got, report = run_case(files, known[0] if known else [])
    missing = [line for line in lines if line not in report]
    if got != code or missing:
        failures += 1
        print(f"FAIL {name}: exit {got} (expected {code}), missing {missing}\n{report}")
    else:
        print(f"ok   {name}")
sys.exit(1 if failures else 0)
