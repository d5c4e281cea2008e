"""What a reader of a PDF can count, as qpdf's JSON shows it, printed as one JSON line: pages with
their turn, labels, bookmarks with the page each opens, named destinations, links, form fields
with their values and the protection. Two files that hold the same document print the same line.

    pdf-facts.py facts FILE [PASSWORD]
    pdf-facts.py rich FILE      writes a three-page PDF that carries all of the above
"""

import json
import os
import subprocess
import sys


def objects(data):
    return {key[4:]: value.get("value") for key, value in data["qpdf"][1].items()
            if key.startswith("obj:")}


def resolved(objs, value):
    if isinstance(value, str) and value.endswith(" R") and value in objs:
        return objs[value]
    return value


def facts(path, password=""):
    args = ["qpdf", "--json=2", "--json-key=pages", "--json-key=pagelabels",
            "--json-key=acroform", "--json-key=encrypt", "--json-key=outlines", "--json-key=qpdf"]
    if password:
        args.append("--password=" + password)
    data = json.loads(subprocess.run(args + [path], check=True, capture_output=True).stdout)
    objs = objects(data)
    pages = [p["object"] for p in data["pages"]]
    number = {obj: i + 1 for i, obj in enumerate(pages)}

    def target(dest):
        dest = resolved(objs, dest)
        if isinstance(dest, dict):
            dest = resolved(objs, dest.get("/D"))
        if isinstance(dest, list) and dest:
            return ["page", number.get(dest[0], 0)] + dest[1:2]
        return dest

    def outline(items):
        return [[o["title"], o.get("destpageposfrom1"), outline(o["kids"])] for o in items]

    turns, links = [], []
    for obj in pages:
        page = objs[obj]
        turns.append(page.get("/Rotate", 0))
        for annot in resolved(objs, page.get("/Annots", [])) or []:
            annot = resolved(objs, annot)
            if annot.get("/Subtype") != "/Link":
                continue
            action = resolved(objs, annot.get("/A")) or {}
            links.append([number[obj], target(annot.get("/Dest") or action.get("/D")),
                          action.get("/URI")])
    trailer = data["qpdf"][1].get("trailer", {}).get("value", {})
    root = resolved(objs, trailer.get("/Root")) or {}
    names = []
    tree = resolved(objs, (resolved(objs, root.get("/Names")) or {}).get("/Dests")) or {}
    pairs = resolved(objs, tree.get("/Names", []))
    for name, dest in zip(pairs[::2], pairs[1::2]):
        names.append([name, target(dest)])
    encrypt = data["encrypt"]
    return {
        "pages": len(pages),
        "turns": turns,
        "labels": data["pagelabels"],
        "outline": outline(data["outlines"]),
        "names": names,
        "links": links,
        "fields": sorted([f["fullname"], f["value"]] for f in data["acroform"]["fields"]),
        "needappearances": data["acroform"]["needappearances"],
        "protection": [encrypt["encrypted"], encrypt["parameters"]["P"],
                       encrypt["parameters"]["R"], encrypt["parameters"]["method"]],
    }


def main():
    if sys.argv[1] == "rich":
        sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                        "sweeps"))
        import pdfmake

        pdfmake.features_pdf(sys.argv[2], lambda slot: "Kept-" + slot)
        return
    print(json.dumps(facts(*sys.argv[2:]), sort_keys=True))


main()
