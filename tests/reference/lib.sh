# Shared by the reference scripts: the program under test, a scratch folder, and checks that count.
# A script sources this with the program's path as its first argument, makes its inputs in $work,
# runs `check "what is checked" command…` for each judgement and ends with `finish`.
set -u
export LC_ALL=C.UTF-8 TZ=UTC
# The tests' Python helpers (rawpdf) for the scripts' inline Python, left uncompiled in the tree.
export PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1
quorvant=$1
work=$(mktemp -d)
trap 'office_stop; chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
passed=0
failed=0

# office ARGS…: LibreOffice converts files (its own arguments: --convert-to FORMAT --outdir FOLDER
# FILE…). Starting LibreOffice costs seconds, so the first call starts one for the whole script,
# holding a document open so that it stays, and every call hands its files to it. It ends with
# the script.
office_pid=
office() {
    local profile="$work/.office"
    if [ -z "$office_pid" ]; then
        mkdir -p "$profile"
        printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"' \
            ' office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">' \
            '<office:body><office:text/></office:body></office:document>' >"$profile/held.fodt"
        setsid soffice --headless --norestore -env:UserInstallation=file://"$profile/user" \
            "$profile/held.fodt" >/dev/null 2>&1 &
        office_pid=$!
        # Ready once the held document is open: its lock file shows.
        local tries=0
        while [ ! -e "$profile/.~lock.held.fodt#" ] && [ "$tries" -lt 900 ] &&
            kill -0 "$office_pid" 2>/dev/null; do
            sleep 0.1
            tries=$((tries + 1))
        done
    fi
    soffice --headless --norestore -env:UserInstallation=file://"$profile/user" "$@" \
        >/dev/null 2>&1
}
office_stop() {
    [ -n "$office_pid" ] || return 0
    kill -- -"$office_pid" 2>/dev/null
    local tries=0
    while kill -0 -- -"$office_pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
        sleep 0.1
        tries=$((tries + 1))
    done
    office_pid=
}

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
