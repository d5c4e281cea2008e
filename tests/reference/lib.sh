# Shared by the reference scripts: the program under test, a scratch folder, and checks that count.
# A script sources this with the program's path as its first argument, makes its inputs in $work,
# runs `check "what is checked" command…` for each judgement and ends with `finish`.
set -u
export LC_ALL=C.UTF-8 TZ=UTC
# The tests' Python helpers (rawpdf) for the scripts' inline Python, left uncompiled in the tree.
export PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
quorvant=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
passed=0
failed=0

# q ARGS…: runs the program; standard error goes to $work/stderr for a check to read.
q() { "$quorvant" "$@" 2>"$work/stderr"; }

# check "what" COMMAND…: counts a pass when COMMAND succeeds, else names the failure.
check() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $what" >&2
        [ -s "$work/stderr" ] && sed 's/^/    stderr: /' "$work/stderr" >&2
    fi
}

# same A B: the two strings are equal, else both are shown.
same() {
    [ "$1" = "$2" ] && return 0
    printf '    expected: %s\n    got:      %s\n' "$2" "$1" >&2
    return 1
}

# near A B TOLERANCE: two numbers within a tolerance.
near() {
    awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(d <= t) }' && return 0
    printf '    %s is not within %s of %s\n' "$1" "$3" "$2" >&2
    return 1
}

# absent TEXT…: TEXT (the rest of the arguments, joined) is empty.
absent() {
    [ -z "$*" ] && return 0
    printf '    left: %s\n' "$*" >&2
    return 1
}

finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
