#!/bin/sh
# Each tool-family module exports its table and nothing else.
# Usage: one-symbol.sh <module>…
set -eu
status=0
for module in "$@"; do
    symbols=$(nm -D --defined-only "$module" | awk '{ print $NF }')
    if [ "$symbols" != quorvant_module_table ]; then
        echo "$(basename "$module") exports $(echo "$symbols" | wc -l) symbols:" >&2
        echo "$symbols" | head -5 >&2
        status=1
    fi
done
exit $status
