# Privacy markers: a unique text planted in every metadata slot a picture or a PDF can carry, and
# the search for them in what a tool wrote. Each marker is "QVC7x", two digits naming the input
# file and the slot's name, so a survivor names its file and its slot, wherever it turns up. Pictures are searched byte for byte (every JPEG segment, data after the
# end of the picture, PNG text chunks unpacked); PDFs after `qpdf --qdf --object-streams=disable`,
# which writes every stream it can decode uncompressed, and in the text pdftotext extracts.
import re
import struct
import subprocess
import zlib

PREFIX = "QVC7x"
IMAGE_CONTAINERS = ["jpg", "png", "webp", "tif", "heic", "jp2", "gif"]

# exiftool assignments by slot; each is tried on its own, so a format that has no room for a slot
# simply goes without it (the search of the input tells which slots a file carries).
IMAGE_SLOTS = {
    "ExifArtist": ["-EXIF:Artist={m}"],
    "ExifDescription": ["-EXIF:ImageDescription={m}"],
    "ExifCamera": ["-EXIF:Model={m}"],
    "ExifComment": ["-EXIF:UserComment={m}"],
    "ExifWindowsComment": ["-EXIF:XPComment={m}"],
    "GpsArea": ["-GPS:GPSLatitude=48.8584", "-GPS:GPSLatitudeRef=N", "-GPS:GPSLongitude=2.2945",
                "-GPS:GPSLongitudeRef=E", "-GPS:GPSAreaInformation={m}"],
    "XmpCreator": ["-XMP-dc:Creator={m}"],
    "XmpDescription": ["-XMP-dc:Description={m}"],
    "IptcByline": ["-IPTC:By-line={m}"],
    "IptcCaption": ["-IPTC:Caption-Abstract={m}"],
    "Comment": ["-Comment={m}"],
}


# The slots pdfmake.features_pdf fills.
PDF_SLOTS = ["page", "fieldtip", "fieldvalue", "annotation", "annotauthor", "linktext", "uri",
             "alttext", "bookmark", "embedded", "attachdesc", "xmp", "xmptool", "infotitle",
             "infoauthor", "infosubject", "infokeywords", "infocreator", "infoproducer", "infocustom"]


def mark(slot, file_id):
    return "%s%02d%s" % (PREFIX, file_id, slot)


def pdf_mark(slot, file_id):
    return mark("Pdf" + slot, file_id)


def _run(*argv):
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)


def _png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def _add_png_text(path, file_id):
    with open(path, "rb") as f:
        data = f.read()
    end = data.rindex(b"IEND") - 4
    # Keywords exiftool does not write, so that its run cannot replace a chunk planted here.
    extra = (_png_chunk(b"tEXt", b"Source\x00" + mark("PngText", file_id).encode())
             + _png_chunk(b"zTXt", b"Disclaimer\x00\x00" + zlib.compress(mark("PngZipped", file_id).encode()))
             + _png_chunk(b"iTXt", b"Warning\x00\x01\x00en\x00\x00"
                          + zlib.compress(mark("PngInternational", file_id).encode())))
    with open(path, "wb") as f:
        f.write(data[:end] + extra + data[end:])


def plant_image(base, out, ext, file_id):
    """`base` (a PNG) written as `ext` with a marker in every slot the format has room for."""
    _run("vips", "copy", base, out)
    # One run for every slot: exiftool writes what the format has room for and passes over the rest.
    args = [a.format(m=mark(slot, file_id)) for slot, assignments in IMAGE_SLOTS.items() for a in assignments]
    subprocess.run(["exiftool", "-q", "-q", "-m", "-overwrite_original", *args, out],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    if ext == "png":
        # After exiftool, which rewrites the text chunks it knows.
        _add_png_text(out, file_id)


# The slots each marked picture must carry once planted, by its name: a slot the corpus failed to
# plant would otherwise be a slot no sweep looks at.
EXPECTED_SLOTS = {
    "extended-xmp.jpg": {"XmpCreator", "ExtendedXmp"},
    "mpf.jpg": {"MpfImage"},
}
EXPECTED_SLOTS.update({"photo-%s.%s" % (ext, ext): slots for ext, slots in {
    "jpg": set(IMAGE_SLOTS),
    "png": {"ExifArtist", "XmpCreator", "IptcByline", "Comment", "PngText", "PngZipped",
            "PngInternational"},
    "tif": {"ExifArtist", "GpsArea", "XmpCreator", "IptcByline"},
    "webp": {"ExifArtist", "GpsArea", "XmpCreator"},
    "heic": {"ExifArtist", "GpsArea", "XmpCreator"},
    "jp2": {"ExifArtist", "GpsArea", "XmpCreator", "IptcByline"},
    "gif": {"XmpCreator", "Comment"},
}.items()})


def plant_extended_xmp(base, out, file_id):
    """A JPEG whose XMP is too large for one segment: exiftool moves the long description into
    Extended XMP segments, the marker at its end."""
    _run("vips", "copy", base, out)
    _run("exiftool", "-q", "-q", "-overwrite_original", "-XMP-dc:Creator=" + mark("XmpCreator", file_id),
         "-XMP-dc:Description=" + "x" * 70000 + mark("ExtendedXmp", file_id), out)


def plant_mpf(base, out, tmp, file_id):
    """A JPEG of the Multi-Picture Format: the main picture, then a second one after its end,
    named by the MPF index, whose own EXIF carries a marker."""
    main, second = tmp("mpf-main.jpg"), tmp("mpf-second.jpg")
    _run("vips", "copy", base, main)
    _run("vips", "copy", base + "[]", second)
    _run("exiftool", "-q", "-q", "-overwrite_original", "-EXIF:Artist=" + mark("MpfImage", file_id), second)
    with open(main, "rb") as f:
        m = f.read()
    with open(second, "rb") as f:
        s = f.read()
    ifd_entries = 3
    data_at = 8 + 2 + ifd_entries * 12 + 4  # where the MP entries follow the index
    entries_len = 32

    def segment(main_size, second_offset):
        tiff = b"II*\x00" + struct.pack("<I", 8) + struct.pack("<H", ifd_entries)
        tiff += struct.pack("<HHI", 0xB000, 7, 4) + b"0100"
        tiff += struct.pack("<HHII", 0xB001, 4, 1, 2)
        tiff += struct.pack("<HHII", 0xB002, 7, entries_len, data_at)
        tiff += struct.pack("<I", 0)
        tiff += struct.pack("<IIIHH", 0x20030000, main_size, 0, 0, 0)
        tiff += struct.pack("<IIIHH", 0x00010001, len(s), second_offset, 0, 0)
        body = b"MPF\x00" + tiff
        return b"\xff\xe2" + struct.pack(">H", len(body) + 2) + body

    size = len(m) + len(segment(0, 0))
    joined = m[:2] + segment(size, size - 8) + m[2:]
    with open(out, "wb") as f:
        f.write(joined + s)


def _hex_text(tail, encoding):
    digits = re.match(rb"[0-9A-Fa-f]*", tail).group(0)
    raw = bytes.fromhex(digits[: len(digits) // 2 * 2].decode())
    return raw.decode(encoding, "replace")


# Each form a marker may be stored in, with how to read the slot name after its prefix.
_FORMS = [
    (PREFIX.encode(), lambda t: t.decode("latin-1")),
    (PREFIX.encode("utf-16-be"), lambda t: t.decode("utf-16-be", "replace")),
    (PREFIX.encode("utf-16-le"), lambda t: t.decode("utf-16-le", "replace")),
    (PREFIX.encode().hex().encode(), lambda t: _hex_text(t, "latin-1")),
    (PREFIX.encode().hex().upper().encode(), lambda t: _hex_text(t, "latin-1")),
    (PREFIX.encode("utf-16-be").hex().encode(), lambda t: _hex_text(t, "utf-16-be")),
    (PREFIX.encode("utf-16-be").hex().upper().encode(), lambda t: _hex_text(t, "utf-16-be")),
]


def known_slots():
    return (list(IMAGE_SLOTS) + ["PngText", "PngZipped", "PngInternational", "ExtendedXmp", "MpfImage"]
            + ["Pdf" + s for s in PDF_SLOTS])


def _slot_named(name):
    """The slot whose name begins the text found after a prefix (bytes after the marker may be
    letters too)."""
    best = max((s for s in known_slots() if name.startswith(s)), key=len, default=None)
    return best or (name or "?")


def _slots_in(data):
    """The markers in the bytes, as (file id, slot name); a marker whose digits were lost is
    given file id -1, which matches no input and is still a survivor."""
    found = set()
    for form, read in _FORMS:
        start = 0
        while True:
            i = data.find(form, start)
            if i < 0:
                break
            start = i + 1
            m = re.match(r"(\d\d)?([A-Za-z]*)", read(data[i + len(form): i + len(form) + 160]))
            found.add((int(m.group(1)) if m.group(1) else -1, _slot_named(m.group(2))))
    return found


def _png_unpacked(data):
    """The text of PNG chunks stored compressed, unpacked."""
    out = b""
    i = 8
    while i + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[i:i + 8])
        body = data[i + 8:i + 8 + length]
        if kind in (b"zTXt", b"iCCP"):
            z = body.split(b"\x00", 1)[1][1:] if b"\x00" in body else b""
            out += _inflate(z)
        elif kind == b"iTXt" and b"\x00" in body:
            keyword, rest = body.split(b"\x00", 1)
            if rest[:1] == b"\x01":
                parts = rest[2:].split(b"\x00", 2)
                if len(parts) == 3:
                    out += _inflate(parts[2])
        i += 12 + length
    return out


def _inflate(z):
    try:
        return zlib.decompressobj().decompress(z)
    except zlib.error:
        return b""


def image_slots(path):
    """The markers a picture file still holds, as (file id, slot name)."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\x89PNG"):
        data += b"\n" + _png_unpacked(data)
    return _slots_in(data)


def pdf_slots(path, qdf_path, password=""):
    """The markers a PDF still holds in its objects (streams unpacked) or its extracted text, as
    (file id, slot name); None when qpdf can't read it."""
    args = ["qpdf", "--qdf", "--object-streams=disable", "--warning-exit-0"]
    if password:
        args.append("--password=" + password)
    done = subprocess.run(args + [path, qdf_path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          timeout=120)
    if done.returncode != 0:
        return None
    # The file as written too: an update appended to a copy keeps the old objects in its bytes.
    with open(qdf_path, "rb") as f, open(path, "rb") as g:
        data = f.read() + b"\n" + g.read()
    text = subprocess.run(["pdftotext"] + (["-upw", password] if password else []) + [path, "-"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120).stdout
    return _slots_in(data + b"\n" + text)
