#!/bin/sh
# A real run drawing an EAN-13 typed in ASCII: the program draws it itself and loads no module,
# and zbarimg reads the number back from the file it writes.
# Usage: ean-run-modules.sh <quorvant program> <scratch folder>
set -eu
bin=$1
d=$2/ean-run
rm -rf "$d"
mkdir -p "$d/out"
LD_DEBUG=files "$bin" run barcode.ean13 -t 590123412345 -o "$d/out" >"$d/run.log" 2>&1
if grep -E 'libquorvant-|libz[.]|libpng' "$d/run.log" | head -5 | grep .; then
    echo "drawing an EAN-13 loaded a module or library" >&2
    exit 1
fi
[ "$(zbarimg --quiet --raw "$d/out/barcode-quorvant.png")" = 5901234123457 ]
