#!/usr/bin/env python3
"""Checks that includes point one way: base <- platform <- core <- families <- catalogue, app.

base includes only base; a platform layer only base, itself and the shared platform headers
SHARED_PLATFORM below allows it; core no family, catalogue or app;
a family another family only through a shared helper (never a header that declares a tool), and
families never include each other in a circle; in the desktop program a model (a file named
...Model or ...Runner) never includes a view (a Qt Widgets header, or one of ours that includes one
or declares a widget). Prints each breach; exits 1 when there is one.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
src = root / "src"
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
tool_class = re.compile(r"class\s+\w+\s*(?:final\s*)?:\s*public\s+\w*Tool\b")
breaches = []


def includes(path):
    return include.findall(path.read_text(encoding="utf-8", errors="replace"))


def sources(folder):
    return sorted(p for p in folder.rglob("*") if p.suffix in (".cpp", ".hpp", ".h"))


for path in sources(src / "base"):
    for inc in includes(path):
        if not inc.startswith("base/"):
            breaches.append(f"{path.relative_to(root)}: base includes {inc}")

# Platform headers more than one layer shares, and the layers that may include each: the ICU
# module's table and its two sides serve the four layers whose ICU work it does; the GLib
# silencer every layer whose library logs through GLib; fontconfig's settling every layer that
# looks fonts up off the GUI thread; the X connection of our own every layer that opens one.
ICU_LAYERS = ("icu", "language", "locale", "regex", "unicode")
SHARED_PLATFORM = {
    "platform/icu/IcuAbi.h": ICU_LAYERS,
    "platform/icu/IcuModule.hpp": ICU_LAYERS,
    "platform/icu/IcuStop.hpp": ICU_LAYERS,
    "platform/glib/GlibQuiet.hpp": ("browsers", "draw", "glib", "img", "keystore", "pdf",
                                    "settings"),
    "platform/fonts/FontConfig.hpp": ("draw", "pdf"),
    "platform/xlib/OwnDisplay.hpp": ("input", "pointers"),
}
for header, layers in SHARED_PLATFORM.items():
    if not (src / header).exists():
        breaches.append(f"scripts/check-layers.py: names {header}, which is missing")

for layer in sorted(p for p in (src / "platform").iterdir() if p.is_dir()):
    own = f"platform/{layer.name}/"
    for path in sources(layer):
        for inc in includes(path):
            if inc.startswith("base/") or inc.startswith(own):
                continue
            if layer.name in SHARED_PLATFORM.get(inc, ()):
                continue
            breaches.append(f"{path.relative_to(root)}: platform layer includes {inc}")

for path in sources(src / "core"):
    for inc in includes(path):
        if inc.split("/")[0] in ("tools", "catalog", "app"):
            breaches.append(f"{path.relative_to(root)}: core includes {inc}")

family_links = {}
for family in sorted(p for p in (src / "tools").iterdir() if p.is_dir()):
    for path in sources(family):
        for inc in includes(path):
            parts = inc.split("/")
            if parts[0] != "tools" or len(parts) < 3 or parts[1] == family.name:
                continue
            family_links.setdefault(family.name, set()).add(parts[1])
            target = src / inc
            if target.exists() and tool_class.search(target.read_text(encoding="utf-8")):
                breaches.append(f"{path.relative_to(root)}: includes another family's tool {inc}")


def circle(start):
    stack, seen = [(start, [start])], set()
    while stack:
        node, trail = stack.pop()
        for nxt in sorted(family_links.get(node, ())):
            if nxt == start:
                return trail + [start]
            if nxt not in seen:
                seen.add(nxt)
                stack.append((nxt, trail + [nxt]))
    return None


for family in sorted(family_links):
    found = circle(family)
    if found and found[0] == min(found[:-1]):
        breaches.append("families include each other: " + " -> ".join(found))

# Models and views in the desktop program. Qt's own widget headers are told by the folder they
# are installed in; without Qt's headers there is nothing to tell them by, and nothing is checked.
widget_dirs = [p for pattern in ("/usr/include/qt6/QtWidgets", "/usr/include/*/qt6/QtWidgets")
               for p in sorted(pathlib.Path("/").glob(pattern.lstrip("/"))) if p.is_dir()]
qt_widgets = {p.name for d in widget_dirs for p in d.iterdir()}
any_include = re.compile(r'^\s*#\s*include\s+[<"]([^>"]+)[>"]', re.M)
derives_from = re.compile(r"class\s+\w+\s*(?:final\s*)?:\s*public\s+(Q\w+)")
is_view = {}


def view_header(inc):
    if inc not in is_view:
        target = src / inc
        text = target.read_text(encoding="utf-8", errors="replace") if target.exists() else ""
        is_view[inc] = any(b in qt_widgets for b in derives_from.findall(text)) or any(
            i in qt_widgets for i in any_include.findall(text))
    return is_view[inc]


if qt_widgets:
    for path in sources(src / "app"):
        if not path.stem.endswith(("Model", "Runner")):
            continue
        for inc in any_include.findall(path.read_text(encoding="utf-8", errors="replace")):
            if inc in qt_widgets or (inc.startswith("app/") and view_header(inc)):
                breaches.append(f"{path.relative_to(root)}: a model includes the view {inc}")

for line in breaches:
    print(line)
sys.exit(1 if breaches else 0)
