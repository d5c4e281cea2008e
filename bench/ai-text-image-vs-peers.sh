#!/usr/bin/env bash
# Translation and upscaling against the programs underneath: a 200-line English text translated
# to Spanish by `quorvant run translate` against `apertium eng-spa`, and a 12-megapixel photo
# enlarged 2× against ImageMagick's `convert -filter Lanczos -resize 200% -unsharp 0x1.2`.
# Reports the median time of each and the ratio (quorvant ÷ peer).
# Goals: translate ≤ 1.1 × apertium, upscale ≤ 1.0 × convert.
# Usage: bench/ai-text-image-vs-peers.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need hyperfine apertium convert
need_release

# 200 lines of plain English sentences.
sentences=("The meeting is scheduled for next Tuesday morning." "Please send the invoice to our office."
           "The weather was warm and sunny all week." "Our team finished the project ahead of time."
           "She bought fresh bread at the market." "The train leaves the station at noon.")
for i in $(seq 1 200); do echo "${sentences[$((i % 6))]}"; done >"$work/text.txt"
# ImageMagick's stock policy caps its pixel cache below a 48-megapixel result: a policy of this
# run's own lifts the cap for the peer.
cat >"$work/policy.xml" <<'XML'
<policymap>
  <policy domain="resource" name="memory" value="8GiB"/>
  <policy domain="resource" name="map" value="8GiB"/>
  <policy domain="resource" name="area" value="1GP"/>
  <policy domain="resource" name="disk" value="16GiB"/>
</policymap>
XML
export MAGICK_CONFIGURE_PATH="$work"
# A 4000 × 3000 photo-like picture: smooth colour fields with grain.
convert -size 4000x3000 plasma:fractal -seed 7 -attenuate 0.3 +noise Gaussian "$work/photo.jpg"

hyperfine --style basic --export-json "$work/translate.json" --runs 15 --warmup 1 \
    -n quorvant-translate "$q run translate -p to=es <$work/text.txt >/dev/null" \
    -n apertium "apertium -u eng-spa <$work/text.txt >/dev/null"
hyperfine --style basic --export-json "$work/upscale.json" --runs 3 --warmup 1 \
    --prepare "rm -f $work/out/*; mkdir -p $work/out" \
    -n quorvant-upscale "$q run upscale.2 -o $work/out $work/photo.jpg >/dev/null" \
    -n convert "convert $work/photo.jpg -filter Lanczos -resize 200% -unsharp 0x1.2 -quality 92 $work/out/peer.jpg"

python3 - "$work/translate.json" "$work/upscale.json" <<'PY'
import json, sys
for path, goal in zip(sys.argv[1:], (1.1, 1.0)):
    r = json.load(open(path))["results"]
    q, p = r[0]["median"], r[1]["median"]
    print(f"{r[0]['command']}: {q:.2f} s  {r[1]['command']}: {p:.2f} s  ratio {q / p:.2f} (goal ≤ {goal})")
PY
