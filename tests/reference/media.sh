#!/usr/bin/env bash
# Video cuts, channel mixes and frames of small and odd sizes from the media tools, on clips made
# here with FFmpeg's lavfi sources, each output judged by ffprobe, FFmpeg's own filters or
# ImageMagick.
source "$(dirname "$0")/lib.sh" "$1"

ff() { ffmpeg -nostdin -v error -y "$@"; }
probe() { ffprobe -v error "$@"; }
mkdir -p "$work/out"

# close_to A B TOLERANCE: A is a number within the tolerance of B (a missing value is no zero).
close_to() {
    [[ $1 =~ ^-?[0-9.]+$ ]] || { printf '    not a number: "%s"\n' "$1" >&2; return 1; }
    near "$@"
}

# qrun ARGS…: runs the program, its list of written files left out.
qrun() { q "$@" >/dev/null; }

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

# One decoding pass: KEY=VALUE lines of the streams ("h264,video aac,audio "), the file's
# duration, the sound's stated duration and the time of the first picture and of the first sound.
facts() {
    probe -show_entries format=duration:stream=codec_type,codec_name,duration:frame=media_type,pts_time \
        -of compact "$1" | awk -F'|' '
        { delete f; for (i = 2; i <= NF; i++) { split($i, kv, "="); f[kv[1]] = kv[2] } }
        $1 == "stream" { streams = streams f["codec_name"] "," f["codec_type"] " "
                         if (f["codec_type"] == "audio" && audio == "") audio = f["duration"] }
        $1 == "format" { duration = f["duration"] }
        $1 == "frame" && !((f["media_type"]) in first) { first[f["media_type"]] = f["pts_time"] }
        END { print "streams=" streams; print "duration=" duration; print "audio=" audio
              print "video_first=" first["video"]; print "audio_first=" first["audio"] }'
}
# fact NAME: one value from the last facts.
fact() { sed -n "s/^$1=//p" <<<"$facts"; }
# The number the first picture shows, from its mean grey and blue.
first_number() {
    probe -f lavfi -i "movie=$1,signalstats" -read_intervals %+#1 \
        -show_entries frame_tags=lavfi.signalstats.YAVG,lavfi.signalstats.UAVG -of csv=p=0 |
        head -n 1 | awk -F, '{ printf "%d", int(($2 - 16) / 20 + 0.5) * 50 + int(($1 - 16) / 4 + 0.5) }'
}

# clip start end first-frame length: frame numbers of 30 a second; "-" leaves a time blank. Cuts
# off the keyframes are encoded again; on one, the plain clip is copied.
n=0
while read -r clip start end number length; do
    n=$((n + 1))
    args=()
    [ "$start" != - ] && args+=(-p "start=$start")
    [ "$end" != - ] && args+=(-p "end=$end")
    what="trim $clip from $start to $end"
    check "$what runs" qrun run video.trim "${args[@]}" -o "$work/out" "$work/$clip.mp4"
    cut=$(made "cut-$n.mp4") || continue
    facts=$(facts "$cut")
    check "$what keeps one picture and one sound" same "$(fact streams)" "h264,video aac,audio "
    check "$what lasts its length" close_to "$(fact duration)" "$length" 0.06
    check "$what shows its first picture at zero" close_to "$(fact video_first)" 0 0.034
    check "$what begins at the picture asked for" same "$(first_number "$cut")" "$number"
    check "$what starts its sound with the picture" close_to "$(fact audio_first)" 0 0.034
    check "$what sound lasts as long" close_to "$(fact audio)" "$length" 0.06
done <<'EOF'
sparse 0:05 - 150 5
sparse 0:02 0:05 60 3
sparse - 0:04 0 4
sparse 0:02.51 - 75 7.49
sparse 8.3333 - 250 1.6667
sparse-plain 8.3333 9 250 0.6667
EOF

# Conversion keeps the length and the sound.
check "video convert runs" qrun run video.convert -o "$work/out" "$work/sparse.mp4"
if out=$(made converted.mp4); then
    facts=$(facts "$out")
    check "video convert keeps picture and sound" same "$(fact streams)" "h264,video aac,audio "
    check "video convert keeps the length" close_to "$(fact duration)" 10 0.06
    check "video convert keeps the sound's length" close_to "$(fact audio)" 10 0.06
    check "video convert starts picture and sound together" same \
        "$(fact video_first) $(fact audio_first)" "0.000000 0.000000"
fi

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
# above A B: the number A is greater than B.
above() {
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }' && return 0
    printf '    %s is not above %s\n' "$1" "$2" >&2
    return 1
}
layout() { probe -select_streams a:0 -show_entries stream=channels,channel_layout -of csv=p=0 "$1"; }

run_mix() {
    local what=$1 name=$2
    shift 2
    check "$what runs" qrun run "$@"
    out=$(made "$name") || return
    check "$what writes stereo" same "$(layout "$out")" "2,stereo"
    local left right
    left=$(level "$out" 0)
    right=$(level "$out" 1)
    check "$what keeps the centre on the left" above "$left" -45
    check "$what keeps the centre as loud on the right" close_to "$right" "$left" 0.5
}
run_mix "audio stereo of 5.1" mix-stereo.m4a audio.channels -p ch=stereo -o "$work/out" "$work/film.m4a"

check "audio mono of 5.1 runs" qrun run audio.channels -p ch=mono -o "$work/out" "$work/film.m4a"
if out=$(made mix-mono.m4a); then
    check "audio mono of 5.1 writes one channel" same "$(layout "$out")" "1,mono"
    check "audio mono of 5.1 keeps the centre" above "$(level "$out" 0)" -45
fi

# Video exports encoding 5.1 again keep its six channels and its centre.
run_surround() {
    local what=$1 name=$2
    shift 2
    check "$what of 5.1 runs" qrun run "$@" -o "$work/out" "$work/film.mp4"
    out=$(made "$name") || return
    check "$what of 5.1 keeps six channels" same "$(layout "$out" | cut -d, -f1)" 6
    check "$what of 5.1 keeps the centre" close_to "$(level "$out" 2)" -21 1
    check "$what of 5.1 keeps the front left silent" above -70 "$(level "$out" 0)"
}
run_surround trim cut-film.mp4 video.trim -p start=0:00.5
run_surround compress mix-compress.mp4 video.compress

# --- frames of small and odd sizes -------------------------------------------------------------

# Flat pictures of sizes whose rows are no multiple of 16 pixels, odd sides (VP9; H.264 takes even
# ones only), the smallest one and one turned by its display matrix. Every frame taken from them
# keeps its upright size, and every pixel to the last row and column is opaque and of that colour.
flat="geq=lum=90:cb=170:cr=100,format=yuv420p"
# look FILE: for the frames of the file as shown (one for a still), counted: their size and
# "opaque flat" when every pixel is opaque and of one colour, as ImageMagick reads them.
look() {
    convert "$1" -coalesce -format '%wx%h %[fx:minima.a] %[fx:standard_deviation]\n' info: |
        awk '{ print $1, ($2 == 1 ? "opaque" : "see-through"), ($3 < 0.02 ? "flat" : "mixed") }' |
        sort | uniq -c | sed 's/^ *//'
}
# fit W H BOX_W BOX_H: the size W×H takes inside the box, never enlarged.
fit() {
    awk -v w="$1" -v h="$2" -v bw="$3" -v bh="$4" 'BEGIN {
        f = 1; if (bw / w < f) f = bw / w; if (bh / h < f) f = bh / h
        x = int(w * f + 0.5); y = int(h * f + 0.5); print (x < 1 ? 1 : x) " " (y < 1 ? 1 : y) }'
}
# name size codec turned modes: each clip goes through the modes named.
while read -r name size codec turned modes; do
    w=${size%x*} h=${size#*x}
    source="nullsrc=size=$size:rate=10:duration=1,$flat"
    case $codec in
        h264) ff -f lavfi -i "$source" -c:v libx264 -preset ultrafast "$work/$name.mp4"
              clip=$work/$name.mp4 ;;
        vp9) ff -f lavfi -i "$source" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 "$work/$name.webm"
             clip=$work/$name.webm ;;
    esac
    what="frames of $size $codec"
    if [ "$turned" = yes ]; then
        ff -i "$clip" -c copy -metadata:s:v:0 rotate=90 "$work/$name-turned.mp4"
        clip=$work/$name-turned.mp4
        read -r w h <<<"$h $w"
        what+=" turned"
    fi
    check "$what: the clip is $size" same \
        "$(probe -select_streams v:0 -show_entries stream=width,height -of default=nw=1:nk=1 "$clip" |
            paste -sd x)" "$size"
    # A box of 65 for the GIF and the grid: odd sides once scaled too.
    read -r gw gh < <(fit "$w" "$h" 65 260)
    read -r cw ch < <(fit "$w" "$h" 65 65)
    for mode in ${modes//,/ }; do
        case $mode in
            poster) args=(-p at=0:00.5) expected="1 ${w}x$h opaque flat" ;;
            frames) args=(-p start=0 -p end=0.3 -p fps=10) expected="3 ${w}x$h opaque flat" ;;
            gif) args=(-p end=0.3 -p fps=10 -p width=65) expected="3 ${gw}x$gh opaque flat" ;;
            grid) args=(-p count=2 -p width=65) expected="$((2 * cw + 18))x$((ch + 12))" ;;
        esac
        check "$what: $mode runs" qrun run "frames.$mode" "${args[@]}" -o "$work/out" "$clip"
        made=$(find "$work/out" -mindepth 1 -maxdepth 1 | head -n 1)
        [ -n "$made" ] || continue
        case $mode in
            frames) got=$(look "$made/*.png") ;;
            # Labels are drawn on the grid's cells: its size is what is judged.
            grid) got=$(identify -format %wx%h "$made") ;;
            *) got=$(look "$made") ;;
        esac
        check "$what: $mode is whole" same "$got" "$expected"
        rm -rf "$made"
    done
done <<'EOF'
tiny 2x2 h264 no poster
odd 17x9 vp9 no poster,frames,gif,grid
small 200x150 h264 no poster
wide 300x200 vp9 no poster,frames
turned 300x200 h264 yes poster,gif,grid
EOF

# --- a join with a file it can't read writes nothing ------------------------------------------

mkdir -p "$work/join" && cd "$work/join" || exit 1
ff -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -c:a aac part-a.m4a
ff -f lavfi -i "sine=frequency=660:sample_rate=48000:duration=1.5" -c:a aac part-b.m4a
check "a join of two parts runs" qrun run audio.join -o "$work/joined" part-a.m4a part-b.m4a
if out=$(find "$work/joined" -type f | head -n 1) && [ -n "$out" ]; then
    check "a join holds both parts" close_to \
        "$(probe -show_entries format=duration -of csv=p=0 "$out")" 2.5 0.06
    rm -rf "$work/joined"
fi
# A kind of file the tool doesn't take, one that isn't sound at all, and a film without sound.
echo "not sound" >notes.txt
yes "no sound here" | head -c 4000 >noise.m4a
ff -f lavfi -i "nullsrc=size=64x48:rate=10:duration=1,format=yuv420p" -c:v libx264 \
    -preset ultrafast mute.mp4
for bad in notes.txt noise.m4a mute.mp4; do
    rm -rf "$work/joined"
    q run audio.join -o "$work/joined" part-a.m4a "$bad" part-b.m4a >/dev/null
    check "a join with $bad fails and writes nothing" same \
        "$? $(find "$work/joined" -mindepth 1 2>/dev/null | wc -l)" "1 0"
    [ $bad = notes.txt ] && check "a join names the file it can't open" same \
        "$(cat "$work/stderr")" "notes.txt: Audio tools can’t open this kind of file."
done
cd "$work" || exit 1

finish
