#!/usr/bin/env bash
# Runs a test program, and once more when the only fault was LeakSanitizer's own tracer crashing
# at exit ("Tracer caught signal 11"): a known, rare fault of the sanitizer runtime that reports no
# leak and says nothing about the program. Any other failure stands as it is.
# Usage: retry-lsan-crash.sh PROGRAM [ARGS…]
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2; do
    "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    if [ "$status" -ne 0 ] && [ $attempt -eq 1 ] && grep -q '^Tracer caught signal' "$log" &&
        grep -q 'LeakSanitizer has encountered a fatal error' "$log"; then
        echo "LeakSanitizer's tracer crashed at exit; running once more"
        continue
    fi
    exit "$status"
done
