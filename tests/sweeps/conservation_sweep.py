#!/usr/bin/env python3
"""Conservation: every file tool's every mode over the richest input of each kind it accepts (a
PDF with outline, destinations, page labels, links and a filled form of several pages; the same
protected; a multi-page TIFF with a profile a page; an animation; a picture with every metadata
slot filled; 5.1 sound; a turned video with 5.1 sound; the richest office document, text, archive
and font), and over two of them at once where a tool takes several files. What it writes is
judged as the tool sweep judges it (tool_sweep.check), and every fact the outside judges count
in it (facts.py) is what it was in the input, unless the table of exceptions lets the mode change
it; pages and frames add up across files and kinds (a 3-page TIFF makes a 3-page PDF).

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
    jobs = tool_sweep.plan(sweep, tools)
    print("%d file tool modes over %d pairs of a mode and its richest and empty inputs" % (
        len(jobs), sum(len(j[2]) for j in jobs)))
    ran, written, refused, compared = tool_sweep.run_pairs(sweep, tools, jobs, tool_sweep.check_mode)
    return sweep.finish("%d modes, %d cases, %d written, %d refused, %d facts compared" % (
        len(jobs), ran, written, refused, compared))


if __name__ == "__main__":
    sys.exit(main())
