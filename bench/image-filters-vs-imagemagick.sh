#!/usr/bin/env bash
# Blur and sepia on the same generated 12-megapixel JPEGs (4000 × 3000): quorvant's filter tool
# against ImageMagick's mogrify, each writing JPEGs at quality 92 into a folder of its own.
# The blur is the same Gaussian on both sides: amount 10 is a radius of 0.1 × 4000 ÷ 50 = 8
# pixels, mogrify's -blur 0x8; sepia at 80 % is -sepia-tone 80%. Reports the medians and their
# ratios (quorvant ÷ mogrify). Goal: ≤ 0.5 × mogrify for both.
# Usage: bench/image-filters-vs-imagemagick.sh [build folder]   (default: build/release)
# IMAGE_BENCH_FILES sets the number of photos (default 50), IMAGE_BENCH_RUNS the timed runs of
# each command (default 2).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
files=${IMAGE_BENCH_FILES:-50}
runs=${IMAGE_BENCH_RUNS:-2}
need hyperfine vips vipsheader mogrify
need_release

# One photo-like picture (smooth colour with noise), linked under many names: every file is
# decoded on its own, and the disk holds one copy.
mkdir -p "$work/in"
vips gaussnoise "$work/noise.v" 4000 3000 --sigma 40 --mean 128
vips xyz "$work/xy.v" 4000 3000
vips bandjoin "$work/noise.v $work/xy.v" "$work/joined.v"
vips linear "$work/joined.v" "$work/photo.v" "0.5 0.02 0.05" "40 20 10" --uchar
vips copy "$work/photo.v" "$work/in/photo-0.jpg[Q=90]"
rm -f "$work"/*.v
for i in $(seq 1 $((files - 1))); do ln "$work/in/photo-0.jpg" "$work/in/photo-$i.jpg"; done

q_blur="$q run imgfilter.blur -p amount=10 $work/in/*.jpg -o $work/q >/dev/null"
m_blur="mogrify -path $work/m -quality 92 -blur 0x8 $work/in/*.jpg"
q_sepia="$q run imgfilter.sepia -p amount=80 $work/in/*.jpg -o $work/q >/dev/null"
m_sepia="mogrify -path $work/m -quality 92 -sepia-tone 80% $work/in/*.jpg"
prepare="rm -rf $work/q $work/m && mkdir -p $work/q $work/m"

# The outputs agree on count and size before anything is timed.
for pair in "$q_blur|$m_blur" "$q_sepia|$m_sepia"; do
    bash -c "$prepare && ${pair%%|*} && ${pair##*|}"
    for d in q m; do
        first=$(ls "$work/$d"/* | head -1)
        size=$(vipsheader -f width "$first")x$(vipsheader -f height "$first")
        count=$(ls "$work/$d" | wc -l)
        [ "$size" = 4000x3000 ] && [ "$count" = "$files" ] ||
            { echo "$d wrote $count files of $size" >&2; exit 1; }
    done
done

hyperfine --style basic --export-json "$work/times.json" --runs "$runs" --prepare "$prepare" \
    -n "quorvant blur" "$q_blur" -n "mogrify blur" "$m_blur" \
    -n "quorvant sepia" "$q_sepia" -n "mogrify sepia" "$m_sepia"

python3 - "$work/times.json" "$files" <<'PY'
import json, sys
t = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
print(f"{sys.argv[2]} photos of 12 megapixels")
for what in ("blur", "sepia"):
    q, m = t[f"quorvant {what}"], t[f"mogrify {what}"]
    print(f"{what}: quorvant {q:.2f} s, mogrify {m:.2f} s, ratio {q / m:.2f} (goal <= 0.5)")
PY
