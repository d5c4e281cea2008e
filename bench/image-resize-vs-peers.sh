#!/usr/bin/env bash
# Fitting photos into 800 pixels: quorvant's resize against vipsthumbnail and ImageMagick's
# mogrify on the same 100 generated 4000 × 3000 JPEGs, each writing 800 × 600 JPEGs at quality
# 92 into a folder of its own. Reports the medians, their ratios (quorvant ÷ peer) and the peak
# memory of one run of each. Goals: ≤ 1.2 × vipsthumbnail, ≤ 0.3 × mogrify, memory ≤ 1.5 ×
# vipsthumbnail's.
# Usage: bench/image-resize-vs-peers.sh [build folder]   (default: build/release)
# IMAGE_BENCH_FILES sets the number of photos (default 100), IMAGE_BENCH_RUNS the timed runs
# of the two fast commands (default 5; mogrify runs twice).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
files=${IMAGE_BENCH_FILES:-100}
runs=${IMAGE_BENCH_RUNS:-5}
need hyperfine /usr/bin/time vips vipsthumbnail mogrify
need_release

# One photo-like picture (smooth colour with noise, so the encoder has real work), linked under
# many names: every file is decoded on its own, and the disk holds one copy.
mkdir -p "$work/in"
vips gaussnoise "$work/noise.v" 4000 3000 --sigma 40 --mean 128
vips xyz "$work/xy.v" 4000 3000
vips bandjoin "$work/noise.v $work/xy.v" "$work/joined.v"
vips linear "$work/joined.v" "$work/photo.v" "0.5 0.02 0.05" "40 20 10" --uchar
vips copy "$work/photo.v" "$work/in/photo-0.jpg[Q=90]"
rm -f "$work"/*.v
for i in $(seq 1 $((files - 1))); do ln "$work/in/photo-0.jpg" "$work/in/photo-$i.jpg"; done

quorvant_cmd="$q run imgresize.fit -p max=800 $work/in/*.jpg -o $work/q >/dev/null"
vips_cmd="vipsthumbnail $work/in/*.jpg -s 800 -o '$work/v/%s.jpg[Q=92]'"
magick_cmd="mogrify -path $work/m -quality 92 -resize 800x800 $work/in/*.jpg"
prepare="rm -rf $work/q $work/v $work/m && mkdir -p $work/q $work/v $work/m"

# The outputs agree on size before anything is timed.
bash -c "$prepare && $quorvant_cmd && $vips_cmd && $magick_cmd"
for d in q v m; do
    size=$(vipsheader -f width "$(ls "$work/$d"/* | head -1)")x$(vipsheader -f height "$(ls "$work/$d"/* | head -1)")
    count=$(ls "$work/$d" | wc -l)
    [ "$size" = 800x600 ] && [ "$count" = "$files" ] || { echo "$d wrote $count files of $size" >&2; exit 1; }
done

hyperfine --style basic --export-json "$work/fast.json" --runs "$runs" --prepare "$prepare" \
    -n quorvant "$quorvant_cmd" -n vipsthumbnail "$vips_cmd"
hyperfine --style basic --export-json "$work/slow.json" --runs 2 --prepare "$prepare" \
    -n mogrify "$magick_cmd"

peak() {
    bash -c "$prepare"
    /usr/bin/time -f %M -o "$work/mem" bash -c "$1" >/dev/null
    cat "$work/mem"
}
mq=$(peak "$quorvant_cmd")
mv_=$(peak "$vips_cmd")
mm=$(peak "$magick_cmd")

python3 - "$work/fast.json" "$work/slow.json" "$mq" "$mv_" "$mm" <<'PY'
import json, sys
fast = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
slow = {r["command"]: r for r in json.load(open(sys.argv[2]))["results"]}
q, v, m = fast["quorvant"]["median"], fast["vipsthumbnail"]["median"], slow["mogrify"]["median"]
mq, mv, mm = (int(x) for x in sys.argv[3:6])
print(f"median seconds: quorvant {q:.2f}, vipsthumbnail {v:.2f}, mogrify {m:.2f}")
print(f"time ratio: quorvant/vipsthumbnail {q / v:.2f} (goal <= 1.2), quorvant/mogrify {q / m:.2f} (goal <= 0.3)")
print(f"peak memory KiB: quorvant {mq}, vipsthumbnail {mv}, mogrify {mm}; quorvant/vipsthumbnail {mq / mv:.2f} (goal <= 1.5)")
PY
