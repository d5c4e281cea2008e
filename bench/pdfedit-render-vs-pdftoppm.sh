#!/usr/bin/env bash
# The PDF editor's page rendering against pdftoppm: one page of a report rendered at 100 % and
# at 200 % by the editor's own document class (built here from src/app/pdfedit/EditDocument.cpp
# with poppler's Qt binding, the picture written as PPM like pdftoppm's) and by `pdftoppm -r 72`
# and `-r 144`. Both are whole processes: open the file, render page 1, write the picture.
# Goal: the editor's process ≤ 2 × pdftoppm's at each scale (both draw with poppler's Splash; the
# editor's process also starts Qt). The render alone, as the editor's worker does it while the
# window is open, is timed inside the process too (median of 20) and printed beside.
# Usage: bench/pdfedit-render-vs-pdftoppm.sh [build folder]   (the build folder is not used)
# PDFEDIT_BENCH_RUNS sets the timed runs (default 10).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
runs=${PDFEDIT_BENCH_RUNS:-10}
need hyperfine qpdf pdftoppm python3 pkg-config g++

python3 "$top/bench/report-pdf.py" "$work/raw.pdf" 20
qpdf "$work/raw.pdf" "$work/report.pdf" 2>/dev/null || [ $? -eq 3 ]

cat >"$work/render.cpp" <<'CPP'
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "app/pdfedit/EditDocument.hpp"
int main(int argc, char** argv) {
    // The editor draws offscreen pictures: no display needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    auto doc = quorvant::app::pdfedit::EditDocument::load(QString::fromLocal8Bit(argv[1]));
    if (!doc) return 1;
    const double scale = std::atof(argv[2]);
    if (argc > 4) {
        std::vector<double> ms;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer t;
            t.start();
            (void)doc->render(0, scale);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("render alone in the editor's process: median %.1f ms\n", ms[10]);
        return 0;
    }
    const QImage image = doc->render(0, scale);
    return image.save(QString::fromLocal8Bit(argv[3]), "PPM") ? 0 : 1;
}
CPP
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -fPIC -I"$top/src" "$work/render.cpp" "$top/src/app/pdfedit/EditDocument.cpp" \
    -o "$work/render" $(pkg-config --cflags --libs poppler-qt6 Qt6Gui)

for scale in 1 2; do
    dpi=$((72 * scale))
    echo "== page 1 at $((100 * scale)) % (pdftoppm -r $dpi)"
    hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/r$scale.json" \
        -n editor "$work/render $work/report.pdf $scale $work/editor.ppm" \
        -n pdftoppm "pdftoppm -r $dpi -f 1 -l 1 $work/report.pdf $work/peer"
    python3 - "$work/r$scale.json" <<'PY'
import json, sys
r = {x["command"]: x["median"] for x in json.load(open(sys.argv[1]))["results"]}
print("median editor %.1f ms, pdftoppm %.1f ms, ratio %.2f" % (r["editor"] * 1e3, r["pdftoppm"] * 1e3, r["editor"] / r["pdftoppm"]))
PY
    "$work/render" "$work/report.pdf" "$scale" "$work/editor.ppm" repeat
done
