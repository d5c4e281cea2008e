# Sourced by every bench script, before anything else: strict mode, the C.UTF-8 locale and UTC
# (a script that needs another zone exports it afterwards), the repository's top folder, the build
# folder (the script's first argument, build/release by default) and its quorvant, and a scratch
# folder `work` removed on exit (a script with more to clean sets its own trap, removing it too).
set -euo pipefail
export LC_ALL=C.UTF-8 TZ=UTC
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build/release}
q="$build/bin/quorvant"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Stops with a pointer to scripts/packages.txt when a peer program is not installed.
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "missing: $tool (see scripts/packages.txt)" >&2; exit 2; }
    done
}

# Stops when the build folder holds no quorvant.
need_release() {
    [ -x "$q" ] || { echo "no $q: build the release first" >&2; exit 2; }
}
