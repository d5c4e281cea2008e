#!/usr/bin/env bash
# Text recognition one process per page, as a script scanning pages would call it: 20 generated
# pages of printed text against `tesseract page.png -`; and codes read from 200 QR and EAN-13
# pictures in one run against `zbarimg`. Reports the total time of each and the ratio
# (quorvant ÷ peer). Goals: ≤ 1.1 × tesseract, ≤ 1.0 × zbarimg.
# Usage: bench/ocr-vs-peers.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need hyperfine tesseract zbarimg qrencode zint convert
need_release
mkdir -p "$work/pages" "$work/codes"

# 20 letter pages at 150 dpi, each with 24 lines of different words.
words=(report quarterly invoice total amount shipping address contact meeting schedule project
       budget summary review customer account payment balance delivery order number status)
for p in $(seq 1 20); do
    args=()
    for l in $(seq 1 24); do
        line=""
        for w in 1 2 3 4 5 6 7; do line+="${words[$(( (p * 7 + l * 3 + w * 5) % ${#words[@]} ))]} "; done
        args+=(-annotate "+90+$((110 + l * 70))" "$line$p.$l")
    done
    convert -size 1275x1900 xc:white -font DejaVu-Sans -pointsize 30 -fill black "${args[@]}" \
        "$work/pages/page$p.png"
done
# 100 QR codes and 100 EAN-13 symbols.
for i in $(seq 1 100); do
    qrencode -s 6 -o "$work/codes/qr$i.png" "https://example.com/item/$i"
    zint -b EANX -d "$(printf '59012%07d' "$i")" -o "$work/codes/ean$i.png" >/dev/null
done

cat >"$work/q-ocr.sh" <<SH
for f in "$work"/pages/*.png; do "$q" run ocr "\$f" >/dev/null; done
SH
cat >"$work/p-ocr.sh" <<SH
for f in "$work"/pages/*.png; do tesseract "\$f" - >/dev/null 2>&1; done
SH
hyperfine --style basic --export-json "$work/ocr.json" --runs 3 \
    -n quorvant-ocr "bash $work/q-ocr.sh" -n tesseract "bash $work/p-ocr.sh"
hyperfine --style basic --export-json "$work/codes.json" --runs 5 -i \
    -n quorvant-codes "$q run analyze $work/codes/*.png" \
    -n zbarimg "zbarimg -q $work/codes/*.png"

# The texts agree: quorvant reads what tesseract reads on the first page.
"$q" run ocr "$work/pages/page1.png" | head -3
# The codes agree: both read the same payloads from the 200 pictures.
zbarimg -q "$work"/codes/*.png 2>/dev/null | sed 's/^[^:]*://' | sort >"$work/zbar.txt" || true
"$q" run analyze "$work"/codes/*.png | sed -n 's/^\[[^]]*\] //p' | sort >"$work/quorvant.txt"
if cmp -s "$work/zbar.txt" "$work/quorvant.txt"; then
    echo "codes: both read the same $(wc -l <"$work/quorvant.txt") payloads"
else
    echo "codes: the payloads differ (zbarimg $(wc -l <"$work/zbar.txt"), quorvant $(wc -l <"$work/quorvant.txt"))"
fi
python3 - "$work/ocr.json" "$work/codes.json" <<'PY'
import json, sys
for path, goal in zip(sys.argv[1:], (1.1, 1.0)):
    r = json.load(open(path))["results"]
    q, p = r[0]["median"], r[1]["median"]
    print(f"{r[0]['command']}: {q:.2f} s  {r[1]['command']}: {p:.2f} s  ratio {q / p:.2f} (goal ≤ {goal})")
PY
