#!/usr/bin/env python3
"""Writes cmake/LightPath.order: the functions of the program that short command-line runs execute,
one symbol a line, which the linker lays out first and together (see the top CMakeLists.txt).

Each run goes under callgrind, and every function of the program it reached is listed, sorted by
name so that the file changes only when the code does. A stale list costs speed, never behaviour:
the linker passes over names the program no longer has.

Usage: scripts/light-path-order.py [program] [output]
  program  default build/release/bin/quorvant (a release build, so that names match)
  output   default cmake/LightPath.order
"""
import os
import subprocess
import sys
import tempfile

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(top, "build/release/bin/quorvant"))
output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(top, "cmake/LightPath.order")

# The runs a script calls once per item: codes and barcodes, each written as a PNG into a folder,
# and a text result on standard output.
text = "https://example.com/item/00001?ref=" + "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789" * 4
runs = [
    ["run", "qr", "-t", text, "-o", "{out}"],
    ["run", "barcode.ean13", "-t", "590120000001", "-o", "{out}"],
    ["run", "barcode.ean8", "-t", "9638507", "-o", "{out}"],
    ["run", "barcode.upca", "-t", "03600029145", "-o", "{out}"],
    ["run", "slug", "-t", "Hello World"],
]

env = dict(os.environ, LC_ALL="C.UTF-8", TZ="UTC")
env.setdefault("QUORVANT_MODULE_PATH",
               os.path.join(os.path.dirname(os.path.dirname(program)), "lib", "quorvant"))
names = set()
with tempfile.TemporaryDirectory() as work:
    for number, run in enumerate(runs):
        out = os.path.join(work, f"out{number}")
        os.mkdir(out)
        profile = os.path.join(work, f"profile{number}")
        args = [a.replace("{out}", out) for a in run]
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--compress-strings=no",
                        "--compress-pos=no", f"--callgrind-out-file={profile}", program] + args,
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # "ob=" names the object of the "fn=" lines after it; every function that ran has one.
        current = None
        with open(profile, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                line = line.rstrip("\n")
                if line.startswith("ob="):
                    current = line[3:]
                elif line.startswith("fn=") and current == program:
                    name = line[3:]
                    if name and not name.startswith(("0x", "(")):
                        names.add(name)

with open(output, "w", encoding="utf-8") as f:
    for name in sorted(names):
        f.write(name + "\n")
print(f"{len(names)} functions written to {output}")
