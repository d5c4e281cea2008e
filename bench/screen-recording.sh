#!/usr/bin/env bash
# Ten seconds of a 1920×1080 X screen with a moving picture on it (ffplay's test pattern at 60
# frames a second, on cores of its own), recorded to H.264 in a QuickTime movie by the screen
# recording layer and by `ffmpeg -f x11grab` with the same preset, each kept to two cores. Prints
# the frames each movie holds (of at most 600), how many of them were taken at least half a frame
# apart, and the CPU time each took.
# Usage: bench/screen-recording.sh [build folder]   (default: build/release)
# Opt-in: not part of ./test.
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need Xvfb ffmpeg ffplay ffprobe taskset /usr/bin/time
ninja -C "$build" quorvant_screenrec_bench >/dev/null
bench="$build/bin/quorvant_screenrec_bench"
seconds=10
preset=superfast  # the layer's preset

. "$top/tests/xsession.sh"
trap cleanup EXIT
start_xvfb 1920x1080
# The moving picture, full screen, away from the two cores under test.
SDL_AUDIODRIVER=dummy taskset -c 2,3 ffplay -loglevel quiet -fs -an -f lavfi \
    -i "testsrc2=size=1920x1080:rate=60" >/dev/null 2>&1 &
track $!
sleep 2

# The movie's frames, and of those the ones at least half a frame (8 ms) after the one before:
# a recorder that fell behind catches up with pictures taken back to back, which show nothing new.
frames() {
    ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$1" |
        sort -g | awk 'NR > 1 && $1 - last >= 0.008 { spaced++ } { last = $1 }
                       END { printf "%d frames, %d spaced", NR, spaced + 1 }'
}
cpu() { awk '{printf "%.2f s CPU (user %.2f, system %.2f)", $1 + $2, $1, $2}' "$1"; }

for run in 1 2; do
    rm -f "$work/ours.mov" "$work/peer.mov"
    /usr/bin/time -o "$work/ours.time" -f "%U %S" taskset -c 0,1 \
        "$bench" "$work/ours.mov" "$seconds" 1920 1080 >"$work/ours.out"
    /usr/bin/time -o "$work/peer.time" -f "%U %S" taskset -c 0,1 \
        ffmpeg -loglevel error -nostdin -f x11grab -framerate 60 -video_size 1920x1080 -draw_mouse 1 \
        -i "$DISPLAY+0,0" -t "$seconds" -c:v libx264 -preset "$preset" -pix_fmt yuv420p \
        -fps_mode passthrough "$work/peer.mov"
    echo "run $run"
    echo "  layer:  $(frames "$work/ours.mov") ($(cat "$work/ours.out")), $(cpu "$work/ours.time")"
    echo "  ffmpeg: $(frames "$work/peer.mov"), $(cpu "$work/peer.time")"
done
