#!/usr/bin/env bash
# Documents as PDFs: the sample résumé through `quorvant run resume` against weasyprint laying out
# the same HTML page with the same style sheet, and a 2,000-item invoice drawn beside them.
# Goal: the résumé in at most half of weasyprint's time.
# Usage: bench/documents-vs-weasyprint.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The page our renderer reads: the built-in sheet, the résumé's clean sheet, the sample's HTML.
body=$("$q" run markdown.toHTML <<'MD'
# Alex Morgan
Product Designer · Lisbon · alex.morgan@example.com · alexmorgan.example

## Experience

### Senior Product Designer — Brightline *(2021 – present)*
- Redesigned onboarding, lifting week-one retention by 18%
- Built a design system of 120 components used by 6 product teams
- Cut support tickets about billing by 35% with a clearer plan page

### Product Designer — Harbor Apps *(2017 – 2021)*
- Shipped 14 releases of a budgeting app with 400k monthly users
- Ran 30 usability sessions a year and turned findings into the roadmap

## Skills
Interaction design, prototyping, user research, design systems, accessibility, Figma, HTML and CSS

## Education

### BA Communication Design — University of the Arts *(2013 – 2017)*
MD
)
cat >"$work/resume.html" <<HTML
<html><head><meta charset="utf-8"><style>
@page { size: 595.28pt 841.89pt; margin: 52pt; }
body { font-family: -apple-system, Helvetica, sans-serif; font-size: 11pt; line-height: 1.45; color: #171717; }
h1 { font-size: 22pt; font-weight: 600; margin: 0 0 8pt; } h2 { font-size: 15pt; font-weight: 600; margin: 14pt 0 6pt; }
h3 { font-size: 12pt; font-weight: 600; } code, pre { font-family: Menlo, monospace; font-size: 9.5pt; }
pre { background: #f5f5f5; padding: 8pt; } blockquote { color: #555; margin-left: 12pt; }
table { border-collapse: collapse; width: 100%; } td, th { border-bottom: 0.5pt solid #ddd; padding: 4pt 6pt; text-align: left; }
th { font-weight: 600; } .muted { color: #666; } .right { text-align: right; }
body { font-family: -apple-system, 'Helvetica Neue', sans-serif; font-size: 10.5pt; line-height: 1.4; color: #171717; }
h1 { font-size: 24pt; font-weight: 600; margin: 0 0 2pt; color: #171717; }
h1 + p { color: #555; margin: 0 0 12pt; }
h2 { font-size: 9.5pt; font-weight: 600; text-transform: uppercase; letter-spacing: 1pt; color: #171717; margin: 16pt 0 4pt; border-bottom: 0.5pt solid #ddd; padding-bottom: 2pt; }
h3 { font-size: 11.0pt; font-weight: 600; margin: 9pt 0 2pt; }
em { color: #666; font-style: normal; font-weight: 400; }
ul { margin: 2pt 0 0 0; padding-left: 14pt; } li { margin: 0 0 1.5pt; }
p { margin: 0 0 6pt; }
</style></head><body>$body</body></html>
HTML

python3 - "$work/items.txt" <<'PY'
import sys
with open(sys.argv[1], "w") as f:
    f.write("From: Studio\nTo: Client\nNumber: BENCH\n\n")
    for i in range(2000):
        f.write(f"{i % 7 + 1} x Line item number {i} @ {i % 97 + 3}.50\n")
PY

mkdir -p "$work/out"
"$q" run resume -o "$work/out" >/dev/null
"$q" run invoice -o "$work/out" <"$work/items.txt" >/dev/null
weasyprint "$work/resume.html" "$work/weasy.pdf"
for pdf in "$work/out/"*.pdf "$work/weasy.pdf"; do
    printf '%s: %s pages\n' "$(basename "$pdf")" "$(pdfinfo "$pdf" | awk '/^Pages:/{print $2}')"
done

hyperfine --warmup 1 --runs 10 --export-markdown "$work/table.md" \
    --prepare "rm -rf '$work/out'; mkdir -p '$work/out'" \
    -n "quorvant resume" "'$q' run resume -o '$work/out'" \
    -n "weasyprint resume" "weasyprint '$work/resume.html' '$work/weasy.pdf'" \
    -n "quorvant invoice, 2,000 items" "'$q' run invoice -o '$work/out' < '$work/items.txt'"
cat "$work/table.md"
