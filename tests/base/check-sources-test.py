#!/usr/bin/env python3
"""The configure-time source check (cmake/Sources.cmake) over small projects of its own: each case
writes a few sources and a CMakeLists.txt that finds them with quorvant_sources, configures it with
cmake (argument 1) and looks at the outcome. Arguments: cmake, cmake/Sources.cmake."""
import pathlib
import subprocess
import sys
import tempfile

cmake = sys.argv[1]
helpers = pathlib.Path(sys.argv[2]).resolve()

# (name, sources, the lines of CMakeLists.txt between the project and the check, expected to
#  configure, lines the output must hold)
CASES = [
    ("each source by one target",
     ["src/One.cpp", "src/work/Two.cpp", "tests/OneTest.cpp", "tests/OneCliTest.cpp"],
     """
add_subdirectory(src)
add_subdirectory(tests)
""", True, []),
    ("a source nothing builds",
     ["src/One.cpp", "src/work/Two.cpp", "tests/OneTest.cpp", "tests/OneCliTest.cpp",
      "src/extra/Three.cpp"],
     """
add_subdirectory(src)
add_subdirectory(tests)
""", False, ["src/extra/Three.cpp: built by no target"]),
    ("a source two targets build",
     ["src/One.cpp", "src/work/Two.cpp", "tests/OneTest.cpp", "tests/OneCliTest.cpp"],
     """
add_subdirectory(src)
add_subdirectory(tests)
add_library(again STATIC src/work/Two.cpp)
""", False, ["src/work/Two.cpp: built by 2 targets (again, work)"]),
    ("a source one target lists twice",
     ["src/One.cpp", "src/work/Two.cpp", "tests/OneTest.cpp", "tests/OneCliTest.cpp"],
     """
add_subdirectory(src)
add_subdirectory(tests)
target_sources(work PRIVATE src/work/Two.cpp)
""", True, []),
    ("a source left out on purpose",
     ["src/One.cpp", "src/work/Two.cpp", "tests/OneTest.cpp", "tests/OneCliTest.cpp",
      "src/Driver.cpp"],
     """
add_subdirectory(src)
add_subdirectory(tests)
quorvant_unbuilt_sources(src/Driver.cpp)
""", True, []),
    ("a pattern that matches nothing",
     ["src/One.cpp", "src/work/Two.cpp", "tests/OneTest.cpp", "tests/OneCliTest.cpp"],
     """
add_subdirectory(src)
add_subdirectory(tests)
quorvant_sources(gone src/gone/*.cpp)
""", False, ["src/gone/*.cpp matches no file"]),
]

SRC = """
quorvant_sources(sources EXCLUDE Driver.cpp)
add_library(one STATIC ${sources})
quorvant_sources(work work/*.cpp)
add_library(work STATIC ${work})
"""
TESTS = """
quorvant_sources(sources EXCLUDE *CliTest.cpp)
add_library(one_tests STATIC ${sources})
quorvant_sources(cli *CliTest.cpp)
add_library(cli_tests STATIC ${cli})
"""


def configure(sources, body):
    with tempfile.TemporaryDirectory() as top:
        root = pathlib.Path(top)
        for name in sources:
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("int f() { return 1; }\n")
        (root / "src" / "CMakeLists.txt").write_text(SRC)
        (root / "tests" / "CMakeLists.txt").write_text(TESTS)
        (root / "CMakeLists.txt").write_text(
            f"cmake_minimum_required(VERSION 3.25)\nproject(probe LANGUAGES CXX)\n"
            f"include({helpers})\n{body}\nquorvant_check_sources(src tests)\n")
        done = subprocess.run([cmake, "-S", str(root), "-B", str(root / "build")],
                              capture_output=True, text=True)
        return done.returncode == 0, " ".join((done.stdout + done.stderr).split())


failures = 0
for name, sources, body, ok, lines in CASES:
    got, report = configure(sources, body)
    missing = [line for line in lines if line not in report]
    if got != ok or missing:
        failures += 1
        print(f"FAIL {name}: configured {got} (expected {ok}), missing {missing}\n{report}")
    else:
        print(f"ok   {name}")

sys.exit(1 if failures else 0)
