#!/usr/bin/env bash
# The media tools against the ffmpeg and ffprobe programs doing the same work: a stream-copy trim,
# a 720p compress with the same libx264 settings, a GIF through palettegen/paletteuse, and the
# inspector against ffprobe. Clips are made first with ffmpeg's test sources.
# Usage: bench/media-vs-ffmpeg.sh [build folder] [runs]   (default: build/release, 5)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${2:-5}

ffmpeg -v error -f lavfi -i testsrc=size=1920x1080:rate=30:duration=20 \
    -f lavfi -i sine=frequency=440:duration=20 -c:v libx264 -preset veryfast -g 60 \
    -c:a aac -shortest "$work/big.mp4"
ffmpeg -v error -f lavfi -i testsrc=size=1920x1080:rate=30:duration=6 \
    -f lavfi -i sine=frequency=440:duration=6 -c:v libx264 -preset veryfast -g 30 \
    -c:a aac -shortest "$work/clip.mp4"

out="$work/out"
fresh='rm -rf '"$out"' && mkdir -p '"$out"

hyperfine --runs "$runs" --warmup 1 --prepare "$fresh" \
    -n "quorvant trim" "$q run video.trim -p start=0:05 $work/big.mp4 -o $out" \
    -n "ffmpeg trim" "ffmpeg -v error -ss 5 -i $work/big.mp4 -c copy $out/peer.mp4"

hyperfine --runs "$runs" --warmup 1 --prepare "$fresh" \
    -n "quorvant compress" "$q run video.compress $work/clip.mp4 -o $out" \
    -n "ffmpeg compress" "ffmpeg -v error -i $work/clip.mp4 -vf scale=1280:720,format=yuv420p \
        -c:v libx264 -preset medium -crf 23 -c:a copy -movflags +faststart $out/peer.mp4"

hyperfine --runs "$runs" --warmup 1 --prepare "$fresh" \
    -n "quorvant gif" "$q run frames.gif $work/clip.mp4 -o $out" \
    -n "ffmpeg gif" "ffmpeg -v error -t 5 -i $work/clip.mp4 -vf \
        'fps=10,scale=480:-1,split[a][b];[a]palettegen[p];[b][p]paletteuse' -loop 0 $out/peer.gif"

hyperfine --runs $((runs * 4)) --warmup 2 \
    -n "quorvant mediainfo" "$q run mediainfo $work/clip.mp4" \
    -n "ffprobe" "ffprobe -v error -show_format -show_streams $work/clip.mp4"
