#!/usr/bin/env bash
# Speech and charts against their peers: a paragraph saved as speech against `espeak-ng -w`; the
# same speech (as a 16 kHz WAV) transcribed against `pocketsphinx_continuous -infile`; and a
# 1,000-point line chart at 2400 × 1400 pixels against gnuplot's pngcairo terminal. Reports the
# median times and the ratios (quorvant ÷ peer). Goals: ≤ 1.1, ≤ 1.1, ≤ 1.0.
# Usage: bench/speech-chart-vs-peers.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need hyperfine espeak-ng pocketsphinx_continuous gnuplot ffmpeg
need_release

text="We will go to the park this afternoon. The weather is nice and the children want to play \
outside. After that we will have dinner together and talk about the week ahead. Thank you very \
much for your help with the garden."
mkdir -p "$work/speak" "$work/espeak"
espeak-ng -v en-us -s 130 -w "$work/speech22.wav" "$text"
ffmpeg -v error -y -i "$work/speech22.wav" -ar 16000 -ac 1 "$work/speech.wav"

# 1,000 points of one series, as CSV for quorvant and as columns for gnuplot.
python3 - "$work" <<'PY'
import math, sys
w = sys.argv[1]
with open(f"{w}/points.csv", "w") as c, open(f"{w}/points.dat", "w") as d:
    c.write("Day,Value\n")
    for i in range(1000):
        v = 50 + 30 * math.sin(i / 40) + (i % 7)
        c.write(f"{i},{v:.3f}\n")
        d.write(f"{i} {v:.3f}\n")
PY
cat >"$work/plot.gp" <<GP
set terminal pngcairo size 2400,1400 font "sans,22"
set output "$work/gnuplot.png"
set title "Values"
plot "$work/points.dat" with linespoints pt 7 ps 0.6 lw 3 title "Value"
GP

hyperfine --style basic --export-json "$work/speak.json" --runs 10 \
    -n quorvant-speak "$q run speak -o $work/speak -t '$text'" \
    -n espeak-ng "espeak-ng -w $work/espeak/out.wav '$text'"
hyperfine --style basic --export-json "$work/transcribe.json" --runs 3 \
    -n quorvant-transcribe "$q run transcribe $work/speech.wav" \
    -n pocketsphinx "pocketsphinx_continuous -infile $work/speech.wav -logfn /dev/null"
hyperfine --style basic --export-json "$work/chart.json" --runs 10 \
    -n quorvant-chart "$q run chart.line -o $work -p title=Values < $work/points.csv" \
    -n gnuplot "gnuplot $work/plot.gp"

echo "quorvant heard: $("$q" run transcribe "$work/speech.wav" | tr '\n' ' ' | cut -c1-120)"
python3 - "$work/speak.json" "$work/transcribe.json" "$work/chart.json" <<'PY'
import json, sys
for path, goal in zip(sys.argv[1:], (1.1, 1.1, 1.0)):
    r = json.load(open(path))["results"]
    q, p = r[0]["median"], r[1]["median"]
    print(f"{r[0]['command']}: {q:.3f} s  {r[1]['command']}: {p:.3f} s  ratio {q / p:.2f} (goal ≤ {goal})")
PY
