#!/bin/bash
# Writers whose output the disk refuses: each run exits 1 with one sentence that names its output
# and says the system's reason, and leaves nothing behind, hidden or not.
#  - a late refusal, at the flush (fsync failing as on a network file system or past a quota):
#    every output is flushed before it takes its name, so none is named;
#  - a full disk (a small tmpfs when this process may mount one, else the file-size limit);
#  - a folder the user may not write into, and an input in a folder the user may not enter.
# Usage: write-failures.sh QUORVANT
set -u
q=$(realpath "$1")
source "$(dirname "$0")/small-disk.sh"
mkdir -p "$work/out"
cd "$work" || exit 1

# A picture of random samples (nothing to compress), a file of 2 MiB, their archive and
# encrypted copies, and parts to join.
vips gaussnoise noise.png 300 300 || exit 1
head -c $((2 << 20)) /dev/urandom >big.bin
"$q" run archive.zip noise.png -o "$work" >/dev/null || exit 1
"$q" run fileencrypt -p password=long-enough noise.png -o "$work" >/dev/null || exit 1
"$q" run split -p mb=1 big.bin -o "$work" >/dev/null || exit 1
[ -f noise-archive.zip ] && [ -f noise.png.qvnt ] && [ -f big.bin.part002 ] || exit 1

# The writers the cases below run, as "<name its message gives>|<tool and arguments>": the image
# tools' one way of placing a file, the file tools' own, PDFs drawn by cairo and written by the
# text recognition. (Each run of a sanitizer build costs seconds: one tool stands for the others
# that share its path.)
convert='noise-converted.webp|imgconvert.webp noise.png'
zip='noise-archive.zip|archive.zip noise.png'
extract='noise-archive-extracted|archive.unzip noise-archive.zip'
split='big.bin.part001|split.split -p mb=1 big.bin'
join='big.bin|split.join big.bin.part001 big.bin.part002'
decrypt='“noise.png”|fileencrypt.decrypt -p password=long-enough noise.png.qvnt'
drawn='noise-images.pdf|img2pdf.fit noise.png'
recognised='searchable PDF|pdfocr.fast -p dpi=72 noise.png'

failures=0
# Runs `run` (a command that writes into $2) and judges it: status 1, one line on standard
# error naming `name` and matching `reason`, and nothing left in the folder.
judge() {
    local what=$1 folder=$2 name=$3 reason=$4
    shift 4
    "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
    local status=$?
    local left
    left=$(find "$folder" -mindepth 1 | wc -l)
    if [ $status -ne 1 ] || [ "$(wc -l <"$work/stderr")" -ne 1 ] ||
        ! grep -qF "$name" "$work/stderr" || ! grep -Eq ": ($reason)\.\$" "$work/stderr" ||
        [ "$left" -ne 0 ]; then
        echo "FAIL $what (status $status, $left items left):"
        sed 's/^/    /' "$work/stderr" | head -5
        find "$folder" -mindepth 1 | sed 's/^/    left: /' | head -5
        failures=$((failures + 1))
    else
        echo "ok   $what: $(cat "$work/stderr")"
    fi
    rm -rf "${folder:?}"/* "$folder"/.[!.]* 2>/dev/null
}

# 1. The flush refused: a library in front of the C library's fsync fails it for every file.
cat >"$work/refuse.c" <<'C'
#include <errno.h>
int fsync(int fd) { (void)fd; errno = EIO; return -1; }
int fdatasync(int fd) { (void)fd; errno = EIO; return -1; }
C
cc -shared -fPIC -o "$work/refuse.so" "$work/refuse.c" || exit 1
preload="$work/refuse.so"
# A sanitizer build wants its runtime first among the libraries.
asan=$(ldd "$q" | awk '/libasan/ {print $3}')
[ -n "$asan" ] && preload="$asan:$preload"
for entry in "$convert" "$zip" "$extract" "$split" "$join" "$decrypt"; do
    name=${entry%%|*}
    read -ra command <<<"${entry#*|}"
    judge "flush refused: ${command[0]}" "$work/out" "$name" "Input/output error" \
        env LD_PRELOAD="$preload" ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0" \
        "$q" run "${command[@]}" -o "$work/out"
done

# 2. The disk full part-way: room for 32 KiB, every output being several times that; else files
# of at most 8 KiB.
small_disk 32
# An extraction first compares its size with the room there is, and says so.
for entry in "$convert" "$zip" "$split" "$decrypt" "$drawn" "$recognised"; do
    name=${entry%%|*}
    read -ra command <<<"${entry#*|}"
    judge "disk full: ${command[0]}" "$small" "$name" "$reason" \
        "${limited[@]}" "$q" run "${command[@]}" -o "$small"
done

# 3. A folder the user may not write into, and an input in a folder the user may not enter, as
# another user (root passes every permission check).
as=()
if [ "$(id -u)" -eq 0 ]; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work")
    chmod 755 "$work"
fi
if [ ${#as[@]} -eq 0 ] || ! "${as[@]}" test -x "$q"; then
    echo "skipped: other users' permissions, as the build folder can't be entered by another user"
else
    chmod a+r noise.png noise.png.qvnt noise-archive.zip big.bin big.bin.part*
    mkdir -p "$work/closed" "$work/locked"
    chmod 755 "$work/closed"
    chmod 777 "$work/out"
    for entry in "$convert" "$extract" "$join" "$decrypt" "$drawn"; do
        name=${entry%%|*}
        read -ra command <<<"${entry#*|}"
        judge "folder not writable: ${command[0]}" "$work/closed" "$name" "Permission denied" \
            "${as[@]}" "$q" run "${command[@]}" -o "$work/closed"
    done
    cp noise.png "$work/locked/"
    chmod 700 "$work/locked"
    for tool in filetype.detect imgconvert.webp; do
        judge "input not reachable: $tool" "$work/out" "noise.png" "Permission denied" \
            "${as[@]}" "$q" run "$tool" "$work/locked/noise.png" -o "$work/out"
    done
fi

[ $failures -eq 0 ]
