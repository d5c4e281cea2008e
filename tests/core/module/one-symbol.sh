#!/bin/sh
# Each module shows the program what its recipe names and nothing else: its table's function.
# Usage: one-symbol.sh <module>=<symbol>[,<symbol>]…
set -eu
status=0
for check in "$@"; do
    module=${check%=*}
    want=$(echo "${check##*=}" | tr ',' '\n' | sort)
    # A statically linked sanitizer runtime would add its own entry points; they are not ours.
    symbols=$(nm -D --defined-only "$module" | awk '{ print $NF }' |
        grep -Ev '^__(asan|ubsan|lsan|sanitizer)' | sort)
    if [ "$symbols" != "$want" ]; then
        echo "$(basename "$module") exports $(echo "$symbols" | grep -c .) symbols, not only" \
            "$(echo "$want" | tr '\n' ' '):" >&2
        echo "$symbols" | head -20 >&2
        status=1
    fi
done
[ $status = 0 ] && echo "$# modules, each showing only its table"
exit $status
