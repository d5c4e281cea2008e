# Sourced by the test scripts that run the program on files of their own: `q` is the program (the
# script's first argument); `work` a scratch folder, removed on exit, that is the working folder
# and holds the program's home, settings, cache and data and an `out` folder; the language and
# time zone are pinned; the tests' Python helpers (rawpdf …) import, left uncompiled in the tree.
set -u
export PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"
export PYTHONDONTWRITEBYTECODE=1
q=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data" LC_ALL=C.UTF-8 TZ=UTC
mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$work/out"
cd "$work" || exit 1
