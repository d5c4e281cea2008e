#!/usr/bin/env bash
# A 50 MB single-line text given to the readers of dates, times and cron expressions, against GNU
# date reading the same line (`date -f`). Each side only has to turn the text away: the times and
# the peak memory (max RSS) show that the work stays linear and the memory a small multiple of
# the input.
# Usage: bench/dates-vs-date.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export LC_ALL=C.UTF-8 TZ=America/New_York

# Prose with dates in it, digits with date separators, and a cron expression whose last field
# lists one value 25 million times.
python3 - "$work" <<'PY'
import sys
size = 50 << 20
def write(name, unit):
    with open(sys.argv[1] + "/" + name, "w") as f:
        f.write((unit * (size // len(unit) + 1))[:size])
write("prose.txt", "see you next friday at 3pm or on 2026-03-04T14:05:09 ")
write("digits.txt", "2026-03-04-")
with open(sys.argv[1] + "/cron.txt", "w") as f:
    f.write("* * * * " + "1," * (size // 2))
PY

measure() {  # label, command
    /usr/bin/time -f "$1: %e s, max RSS %M KB" bash -c "$2" >/dev/null 2>"$work/err" || true
    tail -n 1 "$work/err"
}
for input in prose digits; do
    measure "date -f $input" "date -f '$work/$input.txt'"
    measure "timestamp.convert $input" "'$q' run timestamp.convert < '$work/$input.txt'"
    measure "timezones $input" "'$q' run timezones < '$work/$input.txt'"
done
measure "cron one long field" "'$q' run cron < '$work/cron.txt'"
hyperfine --warmup 1 --runs 5 -i \
    "date -f '$work/prose.txt'" \
    "'$q' run timestamp.convert < '$work/prose.txt'" \
    "'$q' run timezones < '$work/prose.txt'" \
    "'$q' run cron < '$work/cron.txt'"
