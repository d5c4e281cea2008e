#!/usr/bin/env python3
"""Conservation: every file tool's every mode over the richest input of each kind it accepts (a
PDF with outline, destinations, page labels, links and a filled form of several pages, each page
with parts of its own; the same protected; a multi-page TIFF with a profile a page, Adobe RGB
first; an animation; a picture with every metadata slot filled; a picture in Adobe RGB, turned
by its orientation tag, partly transparent and 16 bits deep where the container holds it, as PNG,
TIFF, WebP, HEIC and JPEG 2000; 5.1 sound; a turned video with 5.1 sound; the richest office
document, text, archive and font), and over two of them at once where a tool takes several files.
What it writes is judged as the tool sweep judges it (tool_sweep.check), and every fact the
outside judges count in it (facts.py) is what it was in the input, unless the table of exceptions
lets the mode change it, or what the inputs decide where the table of expected values says so;
each page kept keeps what was on it; pages and frames add up across files and kinds (a 3-page
TIFF makes a 3-page PDF). The empty inputs are the tool sweep's.

Every run takes every mode; nothing is drawn at random.

Usage: conservation_sweep.py QUORVANT CATALOGUE_LISTING CORPUS_FOLDER"""
import os
import sys

# The helpers are imported from the source tree, which is left as it is.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sweeplib  # noqa: E402
import tool_sweep  # noqa: E402


def main():
    sweep = sweeplib.Sweep("conservation sweep", sys.argv)
    tools = sweep.catalogue()
    tool_sweep.check_values(sweep, tools)
    jobs = tool_sweep.plan(sweep, tools)
    print("%d file tool modes over %d pairs of a mode and its richest inputs" % (
        len(jobs), sum(len(j[2]) for j in jobs)))
    ran, written, refused, compared = tool_sweep.run_pairs(sweep, tools, jobs, tool_sweep.check_mode)
    return sweep.finish("%d modes, %d cases, %d written, %d refused, %d facts compared" % (
        len(jobs), ran, written, refused, compared))


if __name__ == "__main__":
    sys.exit(main())
