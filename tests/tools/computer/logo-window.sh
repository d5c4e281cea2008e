# Shared by the window tool's end-to-end scripts (sourced after xsession.sh, with the session and
# the window manager running):
#   open_logo            an xlogo window at 100,100, active; its id in $logo
#   frame                its outer frame (decorations included): "x y width height"
#   expect FRAME WHAT    waits up to 5 s for that frame, else stops naming WHAT

open_logo() {
    xlogo -geometry 300x200+100+100 >/dev/null 2>&1 &
    track $!
    logo=$(find_window --class xlogo)
    # The window manager makes it the active window in its own time: wait for that.
    local hex
    hex=$(printf '0x%x' "$logo")
    for _ in $(seq 200); do
        xprop -root _NET_ACTIVE_WINDOW | grep -q "$hex" && break
        xdotool windowactivate "$logo" >/dev/null 2>&1 || true
        sleep 0.05
    done
}

frame() {
    local ext l r t b info x y w h
    ext=$(xprop -id "$logo" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
    read -r l r t b <<<"${ext:-0 0 0 0}"
    info=$(xwininfo -id "$logo")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/.*Width: *//p' <<<"$info")
    h=$(sed -n 's/.*Height: *//p' <<<"$info")
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}

expect() {
    local want=$1 what=$2 got
    for _ in $(seq 100); do
        got=$(frame)
        [ "$got" = "$want" ] && return 0
        sleep 0.05
    done
    echo "FAIL: $what: frame $got, expected $want" >&2
    exit 1
}
