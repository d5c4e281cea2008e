#!/usr/bin/env bash
# Video cuts and channel mixes of the media tools on clips made here with FFmpeg's lavfi sources,
# each output judged by ffprobe and by FFmpeg's own filters.
source "$(dirname "$0")/lib.sh" "$1"

ff() { ffmpeg -nostdin -v error -y "$@"; }
probe() { ffprobe -v error "$@"; }
mkdir -p "$work/out"

# The only file the last run wrote, moved aside under the given name so runs never share one.
made() {
    local file
    file=$(find "$work/out" -maxdepth 1 -type f | head -n 1)
    [ -n "$file" ] || return 1
    mv "$file" "$work/$1"
    echo "$work/$1"
}

# Ten seconds at 30 frames a second, keyframes at 0 and 8.33 s only, x264 with reordered frames.
# Each picture is flat: grey counts frames within fifty, blue the fifties.
numbered="nullsrc=size=160x120:rate=30:duration=10,geq=lum='16+mod(N\,50)*4':cb='16+mod(floor(N/50)\,10)*20':cr=128,format=yuv420p"
ff -f lavfi -i "$numbered" -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=10" \
    -c:v libx264 -preset superfast -g 250 -keyint_min 250 -sc_threshold 0 -c:a aac -b:a 128k \
    "$work/sparse.mp4"
# The same pictures without reordering, so cuts on a keyframe can be copied.
ff -i "$work/sparse.mp4" -c:v libx264 -preset ultrafast -g 250 -keyint_min 250 -sc_threshold 0 \
    -c:a copy "$work/sparse-plain.mp4"

streams() { probe -show_entries stream=codec_type,codec_name -of csv=p=0 "$1" | tr '\n' ' '; }
duration() { probe -show_entries format=duration -of csv=p=0 "$1"; }
first_pts() { probe -select_streams "$2" -show_entries frame=pts_time -of default=nw=1:nk=1 "$1" | head -n 1; }
# The number the first picture shows, from its mean grey and blue.
first_number() {
    probe -f lavfi -i "movie=$1,signalstats" -read_intervals %+#1 \
        -show_entries frame_tags=lavfi.signalstats.YAVG,lavfi.signalstats.UAVG -of csv=p=0 |
        head -n 1 | awk -F, '{ printf "%d", int(($2 - 16) / 20 + 0.5) * 50 + int(($1 - 16) / 4 + 0.5) }'
}
audio_seconds() { probe -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$1"; }

# start end first-frame length: frame numbers of 30 a second; "-" leaves a time blank.
while read -r start end number length; do
    for clip in sparse sparse-plain; do
        args=()
        [ "$start" != - ] && args+=(-p "start=$start")
        [ "$end" != - ] && args+=(-p "end=$end")
        what="trim $clip from $start to $end"
        check "$what runs" q run video.trim "${args[@]}" -o "$work/out" "$work/$clip.mp4"
        cut=$(made "cut-$clip-$start-$end.mp4") || continue
        check "$what keeps one picture and one sound" same "$(streams "$cut")" "h264,video aac,audio "
        check "$what lasts its length" near "$(duration "$cut")" "$length" 0.06
        check "$what shows its first picture at zero" near "$(first_pts "$cut" v:0)" 0 0.034
        check "$what begins at the picture asked for" same "$(first_number "$cut")" "$number"
        check "$what starts its sound with the picture" near "$(first_pts "$cut" a:0)" 0 0.034
        check "$what sound lasts as long" near "$(audio_seconds "$cut")" "$length" 0.06
    done
done <<'EOF'
0:05 - 150 5
0:02 0:05 60 3
- 0:04 0 4
0:02.51 - 75 7.49
8.3333 - 250 1.6667
8.3333 9 250 0.6667
EOF

# Conversions keep the length and the sound.
for mode in compress convert; do
    check "video $mode runs" q run "video.$mode" -o "$work/out" "$work/sparse.mp4"
    out=$(made "$mode.mp4") || continue
    check "video $mode keeps picture and sound" same "$(streams "$out")" "h264,video aac,audio "
    check "video $mode keeps the length" near "$(duration "$out")" 10 0.06
    check "video $mode keeps the sound's length" near "$(audio_seconds "$out")" 10 0.06
done

# 5.1 with a tone in the centre alone, as films carry speech.
centre="sine=frequency=1000:sample_rate=48000:duration=3,pan=5.1|FC=c0"
ff -f lavfi -i "$centre" -c:a aac -b:a 384k "$work/film.m4a"
ff -f lavfi -i "nullsrc=size=160x120:rate=30:duration=3,format=yuv420p" -f lavfi -i "$centre" \
    -c:v libx264 -preset ultrafast -c:a ac3 "$work/film.mp4"

# Mean level of one channel in dB; -91 for digital silence.
level() {
    ffmpeg -nostdin -v info -i "$1" -af "pan=mono|c0=c$2,volumedetect" -f null - 2>&1 |
        awk '/mean_volume/ { v = $(NF - 1) } END { print (v == "" || v == "-inf") ? -91 : v }'
}
layout() { probe -select_streams a:0 -show_entries stream=channels,channel_layout -of csv=p=0 "$1"; }

run_mix() {
    local what=$1 name=$2
    shift 2
    check "$what runs" q run "$@"
    out=$(made "$name") || return
    check "$what writes stereo" same "$(layout "$out")" "2,stereo"
    for c in 0 1; do
        check "$what keeps the centre in channel $c" near "$(level "$out" $c)" -32 8
    done
}
run_mix "audio stereo of 5.1" mix-stereo.m4a audio.channels -p ch=stereo -o "$work/out" "$work/film.m4a"
run_mix "video compress of 5.1" mix-compress.mp4 video.compress -o "$work/out" "$work/film.mp4"
run_mix "video audio of 5.1" mix-audio.m4a video.audio -o "$work/out" "$work/film.mp4"

check "audio mono of 5.1 runs" q run audio.channels -p ch=mono -o "$work/out" "$work/film.m4a"
if out=$(made mix-mono.m4a); then
    check "audio mono of 5.1 writes one channel" same "$(layout "$out")" "1,mono"
    check "audio mono of 5.1 keeps the centre" near "$(level "$out" 0)" -32 8
fi

# A cut of 5.1 encoded again keeps its six channels and its centre.
check "trim of 5.1 runs" q run video.trim -p start=0:00.5 -o "$work/out" "$work/film.mp4"
if out=$(made cut-film.mp4); then
    check "trim of 5.1 keeps six channels" same "$(layout "$out" | cut -d, -f1)" 6
    check "trim of 5.1 keeps the centre" near "$(level "$out" 2)" -24 6
    check "trim of 5.1 keeps the sides silent" near "$(level "$out" 0)" -91 20
fi

finish
