#!/usr/bin/env bash
# The ./quorvant script says that its first run builds and, on a terminal, shows the build's
# progress; later runs stay quiet. cmake and the package installer are stand-ins here, so the test
# builds nothing.
set -euo pipefail
script_under_test=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/top/scripts" "$work/path"
cp "$script_under_test" "$work/top/quorvant"
printf '#!/bin/sh\nexit 0\n' >"$work/top/scripts/install-deps"
cat >"$work/path/cmake" <<'STUB'
#!/usr/bin/env bash
# Configure: -S top -B build …; build: --build build --target …
if [ "$1" = "--build" ]; then
    build=$2
    echo "[1/2] Building CXX object main.cpp.o"
    echo "[2/2] Linking CXX executable bin/quorvant"
    mkdir -p "$build/bin"
    printf '#!/bin/sh\necho "ran $*"\n' >"$build/bin/quorvant"
    chmod +x "$build/bin/quorvant"
else
    mkdir -p "$4" && touch "$4/build.ninja"
fi
STUB
chmod +x "$work/top/scripts/install-deps" "$work/path/cmake"
export PATH="$work/path:$PATH"

fail() { echo "FAIL: $*" >&2; exit 1; }
on_terminal() { script -qefc "$work/top/quorvant list" /dev/null | tr -d '\r'; }

first=$(on_terminal)
grep -q "Building Quorvant for its first run" <<<"$first" || fail "the first run doesn't say it builds: $first"
grep -q '\[2/2\]' <<<"$first" || fail "the first run on a terminal shows no progress: $first"
grep -q '^ran list$' <<<"$first" || fail "the first run didn't run the program: $first"

later=$(on_terminal)
[ "$later" = "ran list" ] || fail "a later run isn't quiet: $later"

# Away from a terminal the first run still says it builds, but keeps the build's lines to its log.
rm -rf "$work/top/build"
piped=$("$work/top/quorvant" list 2>&1)
grep -q "Building Quorvant for its first run" <<<"$piped" || fail "a piped first run doesn't say it builds: $piped"
grep -q '\[2/2\]' <<<"$piped" && fail "a piped first run prints the build's lines: $piped"
echo "PASS"
