#!/usr/bin/env bash
# Combining images: quorvant's contact sheet against ImageMagick's montage on the same generated
# 12-megapixel photos (4000 × 3000 JPEGs, 10 columns of 400-pixel cells), and quorvant's
# animated GIF against convert on 50 generated 400 × 300 frames at 0.2 s a frame. Reports the
# medians, their ratios (quorvant ÷ ImageMagick) and the peak memory of one run of each.
# Goals: contact sheet ≤ 0.3 × montage with lower peak memory; GIF ≤ 1.0 × convert.
# Usage: bench/image-combine-vs-imagemagick.sh [build folder]   (default: build/release)
# IMAGE_BENCH_FILES sets the number of photos (default 100), IMAGE_BENCH_RUNS the timed runs
# (default 3). ImageMagick decodes every photo at full size: 100 photos take several GB.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
files=${IMAGE_BENCH_FILES:-100}
runs=${IMAGE_BENCH_RUNS:-3}
need hyperfine /usr/bin/time vips montage convert
need_release

# One photo-like picture linked under many names: every file is decoded on its own.
mkdir -p "$work/in" "$work/frames"
vips gaussnoise "$work/noise.v" 4000 3000 --sigma 40 --mean 128
vips xyz "$work/xy.v" 4000 3000
vips bandjoin "$work/noise.v $work/xy.v" "$work/joined.v"
vips linear "$work/joined.v" "$work/photo.v" "0.5 0.02 0.05" "40 20 10" --uchar
vips copy "$work/photo.v" "$work/in/photo-000.jpg[Q=90]"
for i in $(seq 1 $((files - 1))); do ln "$work/in/photo-000.jpg" "$work/in/photo-$(printf %03d "$i").jpg"; done
# 50 different frames: a moving band over noise.
for i in $(seq 0 49); do
    vips crop "$work/photo.v" "$work/frames/f-$(printf %02d "$i").png" $((i * 40)) $((i * 20)) 400 300
done
rm -f "$work"/*.v

sheet_q="$q run imgcombine.grid -p cols=10 -p cell=400 $work/in/*.jpg -o $work/q >/dev/null"
# Each photo is scaled to its cell as montage reads it ("[400x400]"): read whole, a hundred
# 12-megapixel photos exceed the pixel cache that Debian's ImageMagick policy allows (1 GiB of disk)
# and montage stops with "cache resources exhausted".
sheet_m="montage '$work/in/*.jpg[400x400]' -tile 10x -geometry 400x400+0+0 -background white $work/m/sheet.png"
gif_q="$q run imgcombine.gif -p delay=200 -p cell=400 $work/frames/*.png -o $work/q >/dev/null"
gif_m="convert -delay 20 -loop 0 $work/frames/*.png $work/m/anim.gif"
prepare="rm -rf $work/q $work/m && mkdir -p $work/q $work/m"

bash -c "$prepare && $sheet_q && $gif_q"
rows=$(( (files + 9) / 10 )); cols=$(( files < 10 ? files : 10 ))
size=$(vipsheader -f width "$work/q/photo-000-grid.png")x$(vipsheader -f height "$work/q/photo-000-grid.png")
[ "$size" = "$((cols * 400))x$((rows * 400))" ] || { echo "sheet is $size" >&2; exit 1; }

hyperfine --style basic --export-json "$work/sheet.json" --runs "$runs" --prepare "$prepare" \
    -n quorvant "$sheet_q" -n montage "$sheet_m"
hyperfine --style basic --export-json "$work/gif.json" --runs "$runs" --prepare "$prepare" \
    -n quorvant "$gif_q" -n convert "$gif_m"

peak() {
    bash -c "$prepare"
    /usr/bin/time -f %M -o "$work/mem" bash -c "$1" >/dev/null
    cat "$work/mem"
}
mq=$(peak "$sheet_q")
mm=$(peak "$sheet_m")

python3 - "$work/sheet.json" "$work/gif.json" "$mq" "$mm" <<'PY'
import json, sys
sheet = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
gif = {r["command"]: r["median"] for r in json.load(open(sys.argv[2]))["results"]}
mq, mm = int(sys.argv[3]), int(sys.argv[4])
print(f"contact sheet median seconds: quorvant {sheet['quorvant']:.2f}, montage {sheet['montage']:.2f}; "
      f"ratio {sheet['quorvant'] / sheet['montage']:.2f} (goal <= 0.3)")
print(f"contact sheet peak memory KiB: quorvant {mq}, montage {mm} (goal: lower)")
print(f"GIF median seconds: quorvant {gif['quorvant']:.2f}, convert {gif['convert']:.2f}; "
      f"ratio {gif['quorvant'] / gif['convert']:.2f} (goal <= 1.0)")
PY
