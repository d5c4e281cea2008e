#!/bin/bash
# Media writers on a disk that fills up part-way: each run exits 1 with one sentence naming the
# output the person asked for (never the hidden name it is written under) with the system's
# reason, and leaves nothing in the output folder. The folder is a small tmpfs when this process
# may mount one, else the file-size limit (SIGXFSZ ignored, so a write past it fails with EFBIG).
# Usage: full-disk-media.sh QUORVANT
set -u
q=$1
source "$(dirname "$0")/small-disk.sh"
cd "$work" || exit 1

small_disk 32

# Noise compresses badly, so every output below is far larger than the room there is.
ffmpeg -v error -f lavfi -i "testsrc2=size=320x180:rate=10:duration=2,noise=alls=100:allf=t" \
    -f lavfi -i "anoisesrc=duration=2" -c:v libx264 -preset ultrafast -qp 0 -c:a aac -b:a 256k \
    -shortest movie.mp4 || exit 1
ffmpeg -v error -f lavfi -i "anoisesrc=duration=1:sample_rate=48000" -ac 2 noise.wav || exit 1

failures=0
full() {
    local name=$1
    shift
    run_small "$@"
    local status=$? left
    left=$(find "$small" -mindepth 1 | wc -l)
    if [ $status -ne 1 ] || [ "$(wc -l <"$work/stderr")" -ne 1 ] ||
        ! grep -Eq "^(.*: )?Couldn’t write $name: $reason\.\$" "$work/stderr" || [ "$left" -ne 0 ]; then
        echo "FAIL $1 (status $status, $left items left):"
        sed 's/^/    /' "$work/stderr" | head -5
        find "$small" -mindepth 1 | sed 's/^/    left: /' | head -5
        failures=$((failures + 1))
    else
        echo "ok   $1: $(cat "$work/stderr")"
    fi
}

full 'movie-clip\.gif' frames.gif movie.mp4
full 'movie-thumbnails\.jpg' frames.grid -p width=320 movie.mp4
full 'movie-frame\.png' frames.poster movie.mp4
full 'movie-frames/frame-[0-9]+\.png' frames.frames movie.mp4
full 'movie-[a-z]+\.mov' video.convert -p format=mov movie.mp4
full 'movie-[a-z]+\.m4a' video.audio movie.mp4
full 'noise-[a-z]+\.wav' audio.convert -p format=wav noise.wav
full 'noise-spectrogram\.png' waveform.spectrum noise.wav

[ $failures -eq 0 ]
