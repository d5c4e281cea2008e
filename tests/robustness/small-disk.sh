# Sourced by the scripts whose writers run out of room: a scratch folder `work` (removed on exit)
# holding `small`, the output folder made to fill up, a home of its own, leak checking off (what is
# judged is the outcome of a failing write; the unit and walk suites look for leaks), and
# `small_disk KIB`: `small` becomes a tmpfs of KIB when this process may mount one (`reason` "No
# space left on device", `limited` empty), else files are limited to 8 KiB (`reason` "File too
# large", `limited` the command prefix that sets the limit with SIGXFSZ ignored, so a write past it
# fails with EFBIG). `room_kib` is the room there is either way. `run_small ARGS…` empties `small`
# and runs `$q run ARGS… -o $small` within that room, its output in `$work/stdout` and `stderr`.
work=$(mktemp -d)
small="$work/small"
mkdir -p "$small"
mounted=0
cleanup() {
    [ $mounted -eq 1 ] && umount "$small"
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data" LC_ALL=C.UTF-8 TZ=UTC
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p "$HOME"

small_disk() {
    if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o "size=$1k,mode=0777" tmpfs "$small" 2>/dev/null; then
        mounted=1
        room_kib=$1
        reason="No space left on device"
        limited=()
        echo "output folder: a $1 KiB tmpfs"
    else
        room_kib=8
        reason="File too large"
        limited=(sh -c 'trap "" XFSZ && ulimit -f 8 && exec "$@"' sh)
        echo "output folder: files limited to 8 KiB"
    fi
}

run_small() {
    rm -rf "$small"/* "$small"/.[!.]* 2>/dev/null
    "${limited[@]}" "$q" run "$@" -o "$small" >"$work/stdout" 2>"$work/stderr" </dev/null
}
