#!/usr/bin/env python3
"""Rewrites includes and calls of code written before the base library and the shared helpers
moved, so it builds against the new layout. Idempotent; run from the repository root over
src tests bench (or the folders given); it prints the files it changed, for clang-format -i.
Once nothing old is left, src/compat can go."""
import pathlib
import re
import sys

# Header paths that moved, everywhere.
MOVED = {
    "core/util/Utf8.hpp": "base/Utf8.hpp",
    "core/util/Hex.hpp": "base/Hex.hpp",
    "core/module/ModuleLoader.hpp": "base/ModuleLoader.hpp",
}
# Another family's tool header -> the helper that family shares, with the calls to rename,
# applied in the other families' sources (src/tools/<family>/) only.
HELPERS = [
    ("tools/developer/TimestampTool.hpp", "tools/developer/DateReader.hpp", "tools/developer/",
     [(r"\bTimestampTool::parse\(", "readDate(")]),
    ("tools/developer/Encoder.hpp", "tools/text/Entities.hpp", "tools/developer/",
     [(r"\bEncoder::decodeEntities\(", "decodeEntities("),
      (r"\bEncoder::encodeEntities\(", "encodeEntities(")]),
]


def rewrite(path, text):
    rel = path.as_posix()
    # The tool half of the old loader stayed in core as ToolModules.
    if re.search(r"ModuleLoader::shared\(\)\.(perform|find)\(", text):
        text = re.sub(r"ModuleLoader::shared\(\)\.(perform|find)\(", r"ToolModules::\1(", text)
        both = "ModuleLoader::" in text
        text = text.replace('#include "core/module/ModuleLoader.hpp"',
                            '#include "core/module/ToolModules.hpp"' +
                            ('\n#include "base/ModuleLoader.hpp"' if both else ""))
        if "core/module/ToolModules.hpp" not in text:
            text = re.sub(r'(#include "[^"]+"\n)', r'\1#include "core/module/ToolModules.hpp"\n',
                          text, count=1)
    for old, new in MOVED.items():
        text = text.replace(f'#include "{old}"', f'#include "{new}"')
    # A platform layer throws ToolError from the base library, not the tool model.
    if "/src/platform/" in f"/{rel}" or rel.startswith("src/platform/"):
        text = text.replace('#include "core/tool/ToolValues.hpp"', '#include "base/ToolError.hpp"')
    for old, new, owner, calls in HELPERS:
        family = re.match(r"(?:.*/)?src/(tools/[^/]+/)", "/" + rel)
        if not family or family.group(1) == owner or f'#include "{old}"' not in text:
            continue
        uses_tool = re.sub("|".join(c for c, _ in calls), "", text)
        for pattern, replacement in calls:
            text = re.sub(pattern, replacement, text)
        # Keep the tool's header when the file still names the tool itself.
        tool = old.rsplit("/", 1)[1][:-4]
        if re.search(rf"\b{tool}\b", uses_tool.replace(f'#include "{old}"', "")):
            text = text.replace(f'#include "{old}"', f'#include "{old}"\n#include "{new}"')
        else:
            text = text.replace(f'#include "{old}"', f'#include "{new}"')
    return text


folders = sys.argv[1:] or ["src", "tests", "bench"]
for folder in folders:
    for path in sorted(pathlib.Path(folder).rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h", ".in") or "compat" in path.parts:
            continue
        old = path.read_text(encoding="utf-8")
        new = rewrite(path, old)
        if new != old:
            path.write_text(new, encoding="utf-8")
            print(path)
