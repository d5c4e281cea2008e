#!/usr/bin/env bash
# A wide blur of one generated 100-megapixel picture (11547 × 8660): quorvant's filter tool
# against `vips gaussblur` of the same sigma, each writing a TIFF as the input was. Amount 50 is a sigma of
# 0.5 × 11547 ÷ 50 ≈ 115.5 pixels. Reports the medians and their ratio (quorvant ÷ vips).
# Goal: ≤ 1.2 × vips.
# Usage: bench/blur-vs-vips.sh [build folder]   (default: build/release)
# BLUR_BENCH_RUNS sets the timed runs of each command (default 2).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${BLUR_BENCH_RUNS:-2}
need hyperfine vips vipsheader
need_release

width=11547
height=8660
sigma=$(python3 -c "print(0.5 * $width / 50)")

# A photo-like picture: smooth colour with noise, stored as an uncompressed TIFF so decoding
# costs little on both sides.
vips gaussnoise "$work/noise.v" "$width" "$height" --sigma 40 --mean 128
vips xyz "$work/xy.v" "$width" "$height"
vips bandjoin "$work/noise.v $work/xy.v" "$work/joined.v"
vips linear "$work/joined.v" "$work/photo.v" "0.5 0.005 0.01" "40 20 10" --uchar
vips copy "$work/photo.v" "$work/photo.tif"
rm -f "$work"/*.v

q_blur="$q run imgfilter.blur -p amount=50 $work/photo.tif -o $work/q >/dev/null"
v_blur="vips gaussblur $work/photo.tif $work/v/photo.tif $sigma --min-ampl 0.01"
prepare="rm -rf $work/q $work/v && mkdir -p $work/q $work/v"

# Both write a picture of the same size before anything is timed.
bash -c "$prepare && $q_blur && $v_blur"
for made in "$work"/q/* "$work/v/photo.tif"; do
    size=$(vipsheader -f width "$made")x$(vipsheader -f height "$made")
    [ "$size" = "${width}x$height" ] || { echo "$made is $size" >&2; exit 1; }
done

hyperfine --style basic --export-json "$work/times.json" --runs "$runs" --prepare "$prepare" \
    -n "quorvant blur" "$q_blur" -n "vips gaussblur" "$v_blur"

python3 - "$work/times.json" "$sigma" <<'PY'
import json, sys
t = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
q, v = t["quorvant blur"], t["vips gaussblur"]
print(f"100 megapixels, sigma {float(sys.argv[2]):.1f}")
print(f"blur: quorvant {q:.2f} s, vips {v:.2f} s, ratio {q / v:.2f} (goal <= 1.2)")
PY
