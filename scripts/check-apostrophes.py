#!/usr/bin/env python3
"""Messages and labels use the typographic apostrophe (’), never the straight one.

Reads every string literal in src/ and names those with a straight apostrophe inside a word
("can't"). Texts that are not shown to people (prompts for a language model, code, patterns) are
listed below with the reason. Exits 1 when it finds any other.
"""
import pathlib
import re
import sys

# (file, a piece of the literal): why it may keep the straight apostrophe.
ALLOWED = {
    ("src/tools/intelligence/Intent.cpp", "a user's request"): "a prompt for the language model",
    ("src/tools/intelligence/WritingTool.cpp", "the user's question"): "a prompt for the model",
    ("src/tools/intelligence/WritingTool.cpp", "doesn't contain"): "a prompt for the model",
    ("src/tools/intelligence/WritingTool.cpp", "the user's instruction"): "a prompt for the model",
    ("src/tools/intelligence/Sentiment.cpp", "n't"): "a negation looked for in the user's text",
}

WORD_APOSTROPHE = re.compile(r"[A-Za-z]'[A-Za-z]")


def literals(text):
    """Yields (line, contents) for each string literal, comments and character literals skipped."""
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == "R" and text.startswith('R"', i) and not (i and (text[i - 1].isalnum() and text[i - 1] not in "uL8" or text[i - 1] == "_")):
            open_paren = text.find("(", i + 2)
            delimiter = ")" + text[i + 2:open_paren] + '"'
            end = text.find(delimiter, open_paren)
            end = n if end < 0 else end
            yield line, text[open_paren + 1:end]
            line += text.count("\n", i, end)
            i = end + len(delimiter)
        elif c == "'":
            # A digit separator (1'000) or a character literal.
            if i and text[i - 1].isalnum() and not re.match(r"(?:u8|[uUL])$", text[max(0, i - 2):i]):
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            yield line, text[i + 1:j]
            i = j + 1
        else:
            i += 1


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    found = []
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".cpp", ".hpp", ".h", ".in"):
            continue
        relative = path.relative_to(root).as_posix()
        for line, contents in literals(path.read_text(encoding="utf-8", errors="replace")):
            if not WORD_APOSTROPHE.search(contents):
                continue
            if any(f == relative and piece in contents for f, piece in ALLOWED):
                continue
            found.append(f"{relative}:{line}: \"{contents}\"")
    for entry in found:
        print(entry)
    if found:
        print(f"{len(found)} literal(s) with a straight apostrophe; write \\u2019 (’) instead.")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
