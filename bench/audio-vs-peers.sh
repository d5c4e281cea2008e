#!/usr/bin/env bash
# The audio tools against ffmpeg and sox doing the same work: WAV to 256 kb/s AAC, a speed change of
# 1.25 through Rubber Band, an hour of 440 Hz tone as 24-bit WAV (with peak memory), and a
# waveform picture against ffmpeg's showwavespic. Inputs are made first with ffmpeg's sine source.
# Goals: convert ≤ 1.1×, speed ≤ 1.2×, tone ≤ 1.2× with under 100 MB peak, waveform ≤ 1.2×.
# Usage: bench/audio-vs-peers.sh [build folder] [runs] [seconds of input]
#        (default: build/release, 5, 300)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${2:-5}
seconds=${3:-300}

ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" -ac 2 \
    -c:a pcm_s16le "$work/song.wav"

out="$work/out"
fresh='rm -rf '"$out"' && mkdir -p '"$out"

hyperfine --runs "$runs" --warmup 1 --prepare "$fresh" \
    -n "quorvant convert m4a" "$q run audio.convert -p format=m4a $work/song.wav -o $out" \
    -n "ffmpeg aac 256k" "ffmpeg -v error -i $work/song.wav -c:a aac -b:a 256k $out/peer.m4a"

hyperfine --runs "$runs" --warmup 1 --prepare "$fresh" \
    -n "quorvant speed 1.25" "$q run audio.speed -p rate=1.25 $work/song.wav -o $out" \
    -n "ffmpeg rubberband" "ffmpeg -v error -i $work/song.wav -af rubberband=tempo=1.25 \
        -c:a aac -b:a 256k $out/peer.m4a"

hyperfine --runs "$runs" --warmup 1 --prepare "$fresh" \
    -n "quorvant tone 3600 s" "$q run tones -p seconds=3600 -o $out" \
    -n "sox synth 3600 s" "sox -n -r 44100 -c 2 -b 24 $out/peer.wav synth 3600 sine 440 vol 0.5"

hyperfine --runs "$runs" --warmup 1 --prepare "$fresh" \
    -n "quorvant waveform" "$q run waveform $work/song.wav -o $out" \
    -n "ffmpeg showwavespic" "ffmpeg -v error -i $work/song.wav -filter_complex \
        'aformat=channel_layouts=mono,showwavespic=s=1800x360:colors=0x171717' -frames:v 1 \
        $out/peer.png"

# Peak memory (maximum resident set) of the hour of tone.
rm -rf "$out" && mkdir -p "$out"
/usr/bin/time -f "quorvant tone 3600 s: %M KB peak" "$q" run tones -p seconds=3600 -o "$out" >/dev/null
rm -rf "$out" && mkdir -p "$out"
/usr/bin/time -f "sox synth 3600 s: %M KB peak" \
    sox -n -r 44100 -c 2 -b 24 "$out/peer.wav" synth 3600 sine 440 vol 0.5
