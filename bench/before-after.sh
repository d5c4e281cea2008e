#!/usr/bin/env bash
# The start-up, codes and computer benchmarks against two builds, one after the other per script so
# that both meet the same load: a change's cost or gain in one run.
# Usage: bench/before-after.sh <build before> <build after>   (release builds, with quorvant_bench)
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
[ $# -eq 2 ] || { echo "usage: $0 <build before> <build after>" >&2; exit 2; }
before=$(cd "$1" && pwd)
after=$(cd "$2" && pwd)
for script in startup.sh codes-vs-peers.sh computer-vs-peers.sh; do
    for build in "$before" "$after"; do
        echo "=== $script: $build"
        bash "$here/$script" "$build"
    done
done
