#!/bin/sh
# The program uses the system's shared C++ runtime, like every library it loads, and errors thrown
# in the program and inside a module still end as their one-line messages.
# Usage: one-runtime.sh <quorvant program> <scratch folder>
set -eu
bin=$1
d=$2/one-runtime
rm -rf "$d"
mkdir -p "$d"
if ! readelf -d "$bin" | grep NEEDED | grep -q 'libstdc++'; then
    echo "the program doesn't use the shared C++ runtime" >&2
    exit 1
fi
if nm -D --defined-only "$bin" | grep -E ' (__cxa_|__gxx_personality|_Unwind_)'; then
    echo "the program exports the C++ runtime's entry points" >&2
    exit 1
fi
expect_error() {
    expected=$1
    shift
    if "$bin" "$@" >"$d/out" 2>"$d/err"; then
        echo "$* succeeded" >&2
        exit 1
    fi
    [ "$(cat "$d/err")" = "$expected" ] || { echo "$*: $(cat "$d/err")" >&2; exit 1; }
}
# Thrown and caught in the program.
expect_error "Check digit should be 7." run barcode.ean13 -t 5901234123458
# Thrown inside modules: the QR module and the codes module.
expect_error "Error correction must be L, M, Q or H." run qr -p ec=X -t a
expect_error "Unknown mode “nosuch”. Modes: “code128, ean13, ean8, upca, pdf417, aztec”." \
    run barcode.nosuch -t ABC
"$bin" run qr -t https://example.com -o "$d" >/dev/null
[ "$(zbarimg --quiet --raw "$d/qr-quorvant.png")" = https://example.com ]
