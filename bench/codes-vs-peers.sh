#!/usr/bin/env bash
# QR codes and EAN-13 barcodes one process per code, as a script making labels would call them:
# 500 QR codes of 200-byte texts against `qrencode -s 10`, and 500 EAN-13 symbols against `zint`,
# each writing a PNG; both get the text as an argument. Reports the total time of each loop and the
# ratio (quorvant ÷ peer).
# Goals: ≤ 1.2 × qrencode, ≤ 1.2 × zint.
# Usage: bench/codes-vs-peers.sh [build folder]   (default: build/release)
# CODES_BENCH_COUNT sets the number of codes of each kind (default 500).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
count=${CODES_BENCH_COUNT:-500}
need hyperfine qrencode zint
need_release

# The texts: 200 bytes each, different per code; twelve-digit numbers for the barcodes.
for i in $(seq 1 "$count"); do
    printf 'https://example.com/item/%05d?ref=' "$i"
    head -c 400 /dev/urandom | base64 -w0 | tr -dc 'A-Za-z0-9' | head -c 161
    echo
done >"$work/texts"
for i in $(seq 1 "$count"); do printf '59012%07d\n' "$i"; done >"$work/numbers"

cat >"$work/q-qr.sh" <<SH
i=0; while IFS= read -r t; do i=\$((i+1)); "$q" run qr -t "\$t" -o "$work/out/q\$i" >/dev/null; done <"$work/texts"
SH
cat >"$work/p-qr.sh" <<SH
i=0; while IFS= read -r t; do i=\$((i+1)); qrencode -s 10 -o "$work/out/p\$i.png" "\$t"; done <"$work/texts"
SH
cat >"$work/q-ean.sh" <<SH
i=0; while IFS= read -r n; do i=\$((i+1)); "$q" run barcode.ean13 -t "\$n" -o "$work/out/q\$i" >/dev/null; done <"$work/numbers"
SH
cat >"$work/p-ean.sh" <<SH
i=0; while IFS= read -r n; do i=\$((i+1)); zint -b EANX -d "\$n" -o "$work/out/p\$i.png"; done <"$work/numbers"
SH
# Each quorvant run writes into a folder of its own, made beforehand (a missing -o folder is an
# error for a result image).
prepare="rm -rf $work/out && mkdir -p $work/out && cd $work/out && seq -f q%g 1 $count | xargs mkdir"

hyperfine --style basic --export-json "$work/qr.json" --runs 3 --prepare "$prepare" \
    -n quorvant-qr "bash $work/q-qr.sh" -n qrencode "bash $work/p-qr.sh"
hyperfine --style basic --export-json "$work/ean.json" --runs 3 --prepare "$prepare" \
    -n quorvant-ean13 "bash $work/q-ean.sh" -n zint "bash $work/p-ean.sh"

python3 - "$work/qr.json" "$work/ean.json" <<'PY'
import json, sys
for path, goal in zip(sys.argv[1:], (1.2, 1.2)):
    r = json.load(open(path))["results"]
    q, p = r[0]["median"], r[1]["median"]
    print(f"{r[0]['command']}: {q:.2f} s  {r[1]['command']}: {p:.2f} s  ratio {q / p:.2f} (goal ≤ {goal})")
PY
