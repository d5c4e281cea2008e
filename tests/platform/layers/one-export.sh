#!/bin/bash
# Each platform layer module shows the program one symbol: the function that hands out its table.
# Usage: one-export.sh MODULE_DIR LAYER...
set -u
dir=$1
shift
status=0
for layer in "$@"; do
    file="$dir/libquorvant-$layer.so"
    if [ ! -f "$file" ]; then
        echo "$layer: $file is missing"
        status=1
        continue
    fi
    want=quorvant_layer_table
    # A statically linked sanitizer runtime would add its own entry points; they are not ours.
    # (GCC's sanitizer build links the shared one, and adds none.)
    exported=$(nm -D --defined-only "$file" | awk '{print $NF}' |
        grep -Ev '^__(asan|ubsan|lsan|sanitizer)' | sort)
    if [ "$exported" != "$want" ]; then
        echo "$layer exports $(printf '%s\n' "$exported" | grep -c .) symbols, not only $want:"
        printf '%s\n' "$exported" | head -20
        status=1
    fi
done
[ $status = 0 ] && echo "$# layer modules, one export each"
exit $status
