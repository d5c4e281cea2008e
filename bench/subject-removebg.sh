#!/usr/bin/env bash
# Removing the background of one 12-megapixel photo: `vision.removebg` on a generated 4000 × 3000
# picture (a noisy orange ellipse on a smooth noisy background). Reports the median of a few runs.
# Goal: within 3 s.
# Usage: bench/subject-removebg.sh [build folder]   (default: build/release)
# SUBJECT_BENCH_RUNS sets the number of timed runs (default 5).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${SUBJECT_BENCH_RUNS:-5}
need hyperfine vips vipsheader convert
need_release

# A photo-like picture: a background gradient with noise, an ellipse of another colour in it.
vips gaussnoise "$work/noise.v" 4000 3000 --sigma 25 --mean 0
vips xyz "$work/xy.v" 4000 3000
vips extract_band "$work/xy.v" "$work/x.v" 0
vips linear "$work/x.v" "$work/ramp.v" 0.02 60
vips bandjoin "$work/ramp.v $work/ramp.v $work/ramp.v" "$work/back.v"
vips add "$work/back.v" "$work/noise.v" "$work/noisy.v"
vips linear "$work/noisy.v" "$work/photo.v" "1 1.2 1.8" "20 30 40" --uchar
vips copy "$work/photo.v" "$work/photo.png"
convert "$work/photo.png" -fill '#e07830' -draw "ellipse 2100,1500 900,1100 0,360" \
    -attenuate 0.3 +noise Gaussian "$work/photo.jpg"
rm -f "$work"/*.v "$work/photo.png"

run="rm -rf $work/out && mkdir $work/out && $q run vision.removebg -o $work/out $work/photo.jpg >/dev/null"
bash -c "$run"
out=$(ls "$work/out"/*)
[ "$(vipsheader -f bands "$out")" = 4 ] || { echo "the cut-out has no alpha" >&2; exit 1; }

hyperfine --style basic --export-json "$work/times.json" --runs "$runs" -n removebg "$run"
median=$(python3 -c 'import json,sys; print("%.2f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$work/times.json")
echo "vision.removebg on 4000 x 3000: median ${median} s (goal: 3 s or less)"
