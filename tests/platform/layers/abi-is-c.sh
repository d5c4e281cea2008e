#!/bin/bash
# Every table a module hands out is plain C: each header of one compiles on its own as C99, so no
# C++ type can cross between the program and a module.
# Usage: abi-is-c.sh SOURCE_DIR
set -u
src=$1/src
status=0
count=0
for header in "$src"/base/*Abi.h "$src"/platform/*/*Abi.h "$src"/core/module/ModuleAbi.h \
    "$src"/app/AppTable.h "$src"/app/windows/WindowTable.h; do
    count=$((count + 1))
    name=${header#"$src"/}
    if ! printf '#include "%s"\n' "$name" |
        cc -std=c99 -pedantic-errors -Wall -Wextra -Werror -fsyntax-only -I "$src" -x c - 2>&1; then
        echo "$name is not plain C"
        status=1
    fi
done
[ $status = 0 ] && echo "$count table headers, all plain C"
exit $status
