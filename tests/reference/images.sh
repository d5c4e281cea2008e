#!/usr/bin/env bash
# Image tools end to end: what they write judged by exiftool, vipsheader, identify and ImageMagick's
# compare. Metadata stays out of every format unless kept, animations keep every frame and delay,
# pictures come out upright, resolution is shown as recorded, turns and flips match ImageMagick's.
# Each run takes several files at once: starting the program is what costs.
source "$(dirname "$0")/lib.sh" "$1"
cd "$work" || exit 1
out=$work/new/out

# --- inputs -----------------------------------------------------------------------------------

# A phone's photo: stored 64 × 48 and turned by its orientation, with a place, an author, a
# camera and XMP. The same picture in the other formats the tools read, tagged alike.
convert -size 64x48 gradient:red-blue -fill white -draw "rectangle 4,4 20,14" -depth 8 base.png
for f in jpg png webp tiff; do convert base.png "photo.$f"; done
exiftool -q -q -overwrite_original -Orientation#=6 -GPSLatitude=48.8584 -GPSLatitudeRef=N \
    -GPSLongitude=2.2945 -GPSLongitudeRef=E -Artist="Ann Author" -Make="Phone Maker" \
    -XMP-dc:Creator="Ann Author" photo.jpg photo.png photo.webp photo.tiff

# A PNG with one chunk of each kind of text, and no pHYs chunk; another recording 300 dpi.
python3 - <<'EOF'
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
rows = b''.join(b'\x00' + b'\x20\x80\x20' * 16 for _ in range(8))
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 16, 8, 8, 2, 0, 0, 0))
png += chunk(b'tEXt', b'Artist\x00Ann Author')
png += chunk(b'zTXt', b'Comment\x00\x00' + zlib.compress(b'a zipped comment'))
png += chunk(b'iTXt', b'Description\x00\x00\x00en\x00\x00' + 'Caf\u00e9 au lait'.encode())
png += chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b'')
open('notes.png', 'wb').write(png)
EOF
convert base.png -units PixelsPerInch -density 300 print.png

# Three frames shown a tenth, two tenths and three tenths of a second, looping for ever.
convert -size 30x20 -delay 10 xc:red -delay 20 xc:lime -delay 30 xc:blue -loop 0 anim.gif

# --- helpers ----------------------------------------------------------------------------------

# run TOOL ARGS…: runs the tool into $out; `made` holds the written files, one per input.
run() { mapfile -t made < <(q run "$@" -o "$out"); }

# private FILE…: each file's place, author, camera, XMP and PNG text that exiftool still finds,
# as "name: tags" (nothing when none is left). One exiftool run for all the files.
private() {
    exiftool -j -q -q -GPS:all -EXIF:Artist -EXIF:Make -XMP:all -PNG:Artist -PNG:Comment \
        -PNG:Description "$@" | python3 -c '
import json, os, sys
for entry in json.load(sys.stdin):
    tags = sorted(k for k in entry if k != "SourceFile")
    if tags:
        print(os.path.basename(entry["SourceFile"]) + ": " + ", ".join(tags))'
}

# frames FILE: the frame count and each frame's delay in milliseconds, as libvips reads them.
frames() {
    vipsheader -a "$1[n=-1]" | awk -F': ' '$1 == "n-pages" { n = $2 } $1 == "delay" { d = $2 }
        END { sub(/ +$/, "", d); print n " / " d }'
}

# size FILE: width x height as libvips reads them.
size() { vipsheader "$1" | sed -E 's/^.*: ([0-9]+x[0-9]+) .*$/\1/'; }

# psnr A B: ImageMagick's peak signal-to-noise ratio of two pictures ("inf" when identical).
psnr() { compare -metric PSNR "$1" "$2" null: 2>&1; }

check "the animation made has three frames" same "$(frames anim.gif)" "3 / 100 200 300"

# --- conversion: no metadata, upright, animations whole ---------------------------------------

for fmt in jpg png webp tiff gif heic; do
    run "imgconvert.$fmt" -p keepMeta=0 photo.jpg notes.png anim.gif
    check "imgconvert.$fmt writes one file for each input" same "${#made[@]}" 3
    check "imgconvert.$fmt leaves no metadata nor PNG text" absent "$(private "${made[@]:0:2}")"
    check "imgconvert.$fmt writes the photo upright" same "$(size "${made[0]}")" "48x64"
    case $fmt in
        gif | webp)
            check "imgconvert.$fmt keeps every frame and its delay" \
                same "$(frames "${made[2]}")" "3 / 100 200 300"
            ;;
        png)
            check "imgconvert.png of an animation takes the first frame" \
                same "$(identify -format '%n %[pixel:p{15,10}]' "${made[2]}")" "1 srgb(255,0,0)"
            ;;
    esac
    [ "$fmt" = gif ] && gif=${made[2]}
    [ "$fmt" = webp ] && check "imgconvert.webp without metadata writes no EXIF of its own" \
        absent "$(exiftool -q -q -s -EXIF:all -Warning "${made[@]}")"
done
check "a missing output folder is made" same "$(dirname "${made[0]}")" "$out"
check "identify reads the GIF's delays in hundredths" \
    same "$(identify -format '%T ' "$gif")" "10 20 30 "
check "the GIF's last frame stays blue" \
    same "$(convert "${gif}[2]" -format '%[pixel:p{15,10}]' info:)" "srgba(0,0,255,1)"

for fmt in jpg webp; do
    run "imgconvert.$fmt" -p keepMeta=1 photo.jpg
    mapfile -t kept < <(exiftool -n -s3 -Artist -Make -Orientation -GPSLatitude "${made[0]}")
    check "imgconvert.$fmt keeps the metadata asked for, upright with orientation 1" \
        same "${kept[*]:0:3} $(size "${made[0]}")" "Ann Author Phone Maker 1 48x64"
    check "imgconvert.$fmt keeps the place asked for" near "${kept[3]:-0}" 48.8584 0.001
done

# --- the other writers on every input format --------------------------------------------------

run imgcompress.webp -p max=15 photo.jpg anim.gif
check "imgcompress.webp leaves no metadata" absent "$(private "${made[0]}")"
check "imgcompress.webp caps the longest side" same "$(size "${made[0]}")" "11x15"
check "imgcompress.webp keeps every frame and its delay" \
    same "$(frames "${made[1]}")" "3 / 100 200 300"

run imgresize.fit -p max=15 photo.jpg photo.png photo.webp photo.tiff anim.gif
check "imgresize.fit leaves no metadata in any format" absent "$(private "${made[@]:0:4}")"
check "imgresize.fit of a WebP stays WebP, upright" \
    same "${made[2]##*.} $(size "${made[2]}")" "webp 11x15"
check "imgresize.fit keeps every frame and its delay" same "$(frames "${made[4]}")" "3 / 100 200 300"
check "every resized frame is 15 × 10" \
    same "$(identify -format '%wx%h ' "${made[4]}")" "15x10 15x10 15x10 "

run imgtransform.rotate -p deg=90 photo.webp photo.png base.png
check "imgtransform.rotate leaves no metadata" absent "$(private "${made[@]:0:2}")"
convert base.png -rotate 90 turned.png
check "a quarter turn matches ImageMagick's" same "$(psnr "${made[2]}" turned.png)" "inf"

run imgtransform.flipH photo.tiff base.png
check "imgtransform.flipH writes a TIFF without metadata" absent "$(private "${made[0]}")"
convert base.png -flop mirrored.png
check "a horizontal flip matches ImageMagick's" same "$(psnr "${made[1]}" mirrored.png)" "inf"

run imgfilter.mono photo.webp photo.jpg
check "imgfilter.mono leaves no metadata" absent "$(private "${made[@]}")"
check "imgfilter.mono of a WebP stays WebP" same "${made[0]##*.}" "webp"

# --- stripping --------------------------------------------------------------------------------

run imgmeta.strip notes.png photo.png
check "imgmeta.strip leaves no PNG text nor metadata" absent "$(private "${made[@]}")"
check "imgmeta.strip keeps the pixels" same "$(psnr notes.png "${made[0]}")" "inf"
check "imgmeta.strip of a tagged PNG keeps its orientation, in the eXIf chunk libvips reads" \
    same "$(exiftool -n -s3 -Orientation "${made[1]}") $(vipsheader -f orientation "${made[1]}")" "6 6"

# --- removing metadata keeps every frame, page, sample and the colour profile -----------------

# An animation of 24 frames with a comment and XMP; three pages of 16 bits a sample; a CMYK TIFF;
# a HEIC photo; photos with a Display P3 and a CMYK profile. All tagged with a place and an author.
many=()
for i in $(seq 0 23); do many+=("xc:rgb($((i * 10)),40,90)"); done
convert -size 16x12 -delay 5 "${many[@]}" -loop 0 many.gif
convert -size 40x30 xc:red xc:lime xc:blue -depth 16 pages.tiff
convert base.png -colorspace CMYK cmyk.tiff
vips copy base.png photo.heic
vips icc_transform base.png p3.jpg p3
vips icc_export base.png cmyk.jpg --output-profile cmyk
exiftool -q -q -overwrite_original -Comment="a comment" -XMP-dc:Creator="Ann Author" many.gif
exiftool -q -q -overwrite_original -GPSLatitude=48.8584 -GPSLatitudeRef=N -Artist="Ann Author" \
    -XMP-dc:Creator="Ann Author" pages.tiff cmyk.tiff photo.heic p3.jpg cmyk.jpg

run imgmeta.strip many.gif pages.tiff cmyk.tiff photo.heic p3.jpg cmyk.jpg photo.png
check "imgmeta.strip leaves no metadata in a GIF, TIFF, HEIC or JPEG" \
    absent "$(private "${made[@]}")$(exiftool -s3 -GIF:Comment "${made[0]}")"
check "imgmeta.strip keeps every frame of a GIF and its delay" \
    same "$(identify -format '%T ' "${made[0]}" | wc -w) $(identify -format '%T ' "${made[0]}" |
        tr ' ' '\n' | sort -u | xargs)" "24 5"
check "imgmeta.strip keeps every page of a TIFF and its 16 bits" \
    same "$(identify -format '%z/%[colorspace] ' "${made[1]}")" "16/sRGB 16/sRGB 16/sRGB "
check "imgmeta.strip keeps a CMYK TIFF in CMYK" \
    same "$(identify -format '%[colorspace]' "${made[2]}")" "CMYK"
# (the size of a HEIC, a read picture of the same size and depth)
heic() { echo "$(stat -c %s "$1") $(vipsheader -f width "$1") $(vipsheader -f format "$1")"; }
check "imgmeta.strip of a HEIC keeps the encoded picture as it was, not one byte larger" \
    same "$(heic "${made[3]}")" "$(heic photo.heic)"
profiles() { for f in "$@"; do exiftool -s3 -ICC_Profile:ProfileDescription "$f"; done | xargs; }
check "imgmeta.strip keeps the colour profile" \
    same "$(profiles "${made[4]}" "${made[5]}")" "$(profiles p3.jpg cmyk.jpg)"
check "a PNG's recorded time of change goes with the rest" \
    same "$(exiftool -s3 -PNG:ModifyDate photo.png | wc -l) $(exiftool -s3 -PNG:ModifyDate "${made[6]}")" \
    "1 "

# --- removing metadata from every place a JPEG or TIFF hides it -------------------------------

# A JPEG with a description too long for one XMP segment (Extended XMP), EXIF with a place, IPTC,
# a comment, Ducky's APP12, a FlashPix APP2 and an MPF APP2 whose second picture follows the
# first. Each place holds a word of its own to look for in the raw bytes.
convert -size 64x48 gradient:red-blue hidden.jpg
convert -size 16x16 xc:green preview.jpg
python3 -c "print('QVXLONG ' + 'lorem ipsum dolor sit amet ' * 2800 + 'QVXEND')" >long.txt
exiftool -q -q -overwrite_original -Ducky:Copyright=QVXDUCKY -Comment=QVXCOM \
    -IPTC:Keywords=QVXIPTC -EXIF:Artist=QVXEXIF -GPSLatitude=48.8584 -GPSLatitudeRef=N hidden.jpg
python3 - hidden.jpg preview.jpg <<'EOF'
import struct, sys
main, extra = (open(f, 'rb').read() for f in sys.argv[1:3])
def seg(marker, data):
    return b'\xff' + bytes([marker]) + struct.pack('>H', len(data) + 2) + data
extra = extra[:2] + seg(0xFE, b'QVXMPF the second picture') + extra[2:]
fpxr = seg(0xE2, b'FPXR\x00\x00\x02QVXFPXR a FlashPix stream')
def mpf(first, offset):
    ifd = struct.pack('<H', 3) + struct.pack('<HHI4s', 0xB000, 7, 4, b'0100')
    ifd += struct.pack('<HHII', 0xB001, 4, 1, 2) + struct.pack('<HHII', 0xB002, 7, 32, 50)
    ifd += struct.pack('<I', 0) + struct.pack('<IIIHH', 0x030000, first, 0, 0, 0)
    ifd += struct.pack('<IIIHH', 0x010001, len(extra), offset, 0, 0)
    return seg(0xE2, b'MPF\x00II*\x00' + struct.pack('<I', 8) + ifd)
at = 2
while main[at + 1] >= 0xE0:
    at += 2 + struct.unpack('>H', main[at + 2:at + 4])[0]
first = len(main) + len(fpxr) + len(mpf(0, 0))
out = main[:at] + fpxr + mpf(first, first - (at + len(fpxr) + 8)) + main[at:] + extra
open(sys.argv[1], 'wb').write(out)
EOF
exiftool -q -q -overwrite_original '-XMP-dc:Description<=long.txt' -XMP-dc:Creator=QVXXMP hidden.jpg
words=(QVXLONG QVXEND QVXXMP QVXEXIF QVXIPTC QVXCOM QVXFPXR QVXMPF)
# found FILE…: the words still in the files' raw bytes.
found() { for w in "${words[@]}"; do grep -q -a "$w" "$@" && printf '%s ' "$w"; done; }
# groups FILE: exiftool's groups that hold metadata, and its warnings.
groups() {
    exiftool -a -G1 -s "$1" | awk -F' ' '{ print $1 }' | sort -u |
        grep -E 'XMP|IFD0|ExifIFD|GPS|IPTC|Photoshop|MPF|MPImage|Ducky|FlashPix|FPXR' | xargs
    exiftool -s3 -Comment -Warning "$1"
}
check "the hidden words are all in the JPEG made" same "$(found hidden.jpg)" "${words[*]} "
check "exiftool finds each place in the JPEG made" \
    same "$(groups hidden.jpg | head -1)" \
    "[Ducky] [GPS] [IFD0] [IPTC] [MPF0] [MPImage1] [MPImage2] [XMP-dc] [XMP-x] [XMP-xmpNote]"
# A CMYK JPEG needs Adobe's colour transform and its profile; it is tagged too.
vips icc_export base.png adobe.jpg --output-profile cmyk
exiftool -q -q -overwrite_original '-XMP-dc:Description<=long.txt' -Comment=QVXCOM adobe.jpg

# Pages of their own: three pages compressed with LZW, each with its own profile, its own name
# and software, and a place on the first; skimage's two pages with their names and software.
vips icc_transform base.png p3page.tif p3
vips icc_transform base.png srgbpage.tif srgb
convert p3page.tif \( base.png -flip \) srgbpage.tif -compress LZW pages3.tif
exiftool -q -q -overwrite_original -IFD0:DocumentName=QVXEXIF -IFD1:Software=QVXIPTC \
    -IFD2:DocumentName=QVXCOM -GPSLatitude=48.8584 -GPSLatitudeRef=N -XMP-dc:Creator=QVXXMP \
    pages3.tif
cp "$(dpkg -L python3-skimage | grep -m1 '/skimage/data/multipage.tif$')" two.tif
# pagesOf FILE: each page's size, compression, colour space, profile and pixel checksum.
pagesOf() { identify -format '%wx%h %C %[colorspace] %[icc:description] %#\n' "$1" 2>/dev/null; }

run imgmeta.strip hidden.jpg adobe.jpg pages3.tif two.tif
check "imgmeta.strip leaves none of the words in a JPEG's bytes" \
    absent "$(found "${made[@]:0:2}")"
check "imgmeta.strip keeps every page's size, compression, profile and pixels" \
    same "$(pagesOf "${made[2]}")$(pagesOf "${made[3]}")" "$(pagesOf pages3.tif)$(pagesOf two.tif)"
check "imgmeta.strip leaves no page's tags nor its words in a TIFF" \
    absent "$(found "${made[@]:2}")$(exiftool -q -a -s -DocumentName -Software -Artist -GPS:all \
        -XMP:all "${made[@]:2}")"
check "imgmeta.strip leaves exiftool no metadata nor warning in a JPEG" \
    absent "$(groups "${made[0]}")$(groups "${made[1]}")"
check "imgmeta.strip keeps a JPEG's pixels" \
    same "$(compare -metric AE hidden.jpg "${made[0]}" null: 2>&1)" "0"
check "imgmeta.strip keeps a CMYK JPEG's pixels, profile and colour transform" \
    same "$(compare -metric AE adobe.jpg "${made[1]}" null: 2>&1) $(profiles "${made[1]}")
$(exiftool -s3 -Adobe:ColorTransform "${made[1]}")" \
    "0 $(profiles adobe.jpg)
$(exiftool -s3 -Adobe:ColorTransform adobe.jpg)"

# The other writers that promise no metadata leave none of it either.
run imgconvert.jpg -p keepMeta=0 hidden.jpg
converted=${made[0]}
run imgcompress.jpg hidden.jpg
compressed=${made[0]}
run imgresize.fit -p max=20 hidden.jpg
check "conversion, compression and resizing leave none of the words" \
    absent "$(found "$converted" "$compressed" "${made[0]}")"

# Kept, the description stays whole: in one packet where the format holds it, in Extended XMP
# segments pointed to by the main one in a JPEG.
described() { exiftool -s3 -XMP-dc:Description "$1" | md5sum; }
for fmt in jpg png; do
    run "imgconvert.$fmt" -p keepMeta=1 hidden.jpg
    check "imgconvert.$fmt keeps the whole description of Extended XMP" \
        same "$(described "${made[0]}") $(exiftool -s3 -Warning "${made[0]}")" \
        "$(described hidden.jpg) "
done
# The PNG's one packet is too large for a JPEG's XMP segment: the JPEG gets Extended XMP of its own.
run imgconvert.jpg -p keepMeta=1 "${made[0]}"
check "imgconvert.jpg of a PNG with a long description writes Extended XMP exiftool reads whole" \
    same "$(described "${made[0]}") $(exiftool -s3 -Warning "${made[0]}")" "$(described hidden.jpg) "

# Marked as a camera's raw file, the pages are left to the metadata library, which leaves the
# second page's tags: encoding it again would keep the first page alone, so the run fails.
cp two.tif raw.tif
exiftool -q -q -overwrite_original -DNGVersion=1.4.0.0 raw.tif
rm -rf "$out"
q run imgmeta.strip raw.tif -o "$out" >/dev/null
check "imgmeta.strip of pages it can't keep fails, says so and writes nothing" \
    same "$? $(cat "$work/stderr") $(ls -A "$out" 2>/dev/null)" \
    "1 Can’t remove the metadata of “raw.tif” without losing pages: only the first of its 2 could be kept. "

# --- conversion keeps what the output format holds --------------------------------------------

inputs=(JPEG HEIC)
for fmt in jpg png webp tiff heic jp2; do
    run "imgconvert.$fmt" -p keepMeta=1 photo.jpg photo.heic
    for i in 0 1; do
        mapfile -t kept < <(exiftool -n -s3 -Artist -Orientation -XMP-dc:Creator -GPSLatitude \
            "${made[$i]}")
        check "imgconvert.$fmt of a ${inputs[$i]} keeps its EXIF, XMP and place" \
            same "${kept[*]:0:3} $(awk -v v="${kept[3]:-0}" 'BEGIN { printf "%.3f", v }')" \
            "Ann Author 1 Ann Author 48.858"
    done
done

# 4,096 grey levels in 16 bits stay 16-bit grey where the format holds them.
convert -size 4x4096 gradient: -depth 16 grey16.png
run imgconvert.png -p keepMeta=0 grey16.png
png16=${made[0]}
run imgconvert.tiff -p keepMeta=0 grey16.png
check "imgconvert keeps 16-bit grey in PNG and TIFF" \
    same "$(identify -format '%z %[colorspace] %k|' "$png16" "${made[0]}")" \
    "16 Gray 4096|16 Gray 4096|"

# An animated PNG of ten frames, a tenth of a second each, as FFmpeg writes one.
ffmpeg -v error -f lavfi -i "testsrc=size=32x24:rate=10:duration=1" -plays 0 -f apng moving.png
# counted FILE: the frames FFmpeg decodes.
counted() { ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
check "the animated PNG made has ten frames" same "$(counted moving.png)" "10"
run imgconvert.gif moving.png
check "imgconvert.gif of an animated PNG keeps every frame and its delay" \
    same "$(counted "${made[0]}") $(frames "${made[0]}")" \
    "10 10 / 100 100 100 100 100 100 100 100 100 100"
run imgconvert.png moving.png
check "imgconvert.png of an animated PNG stays animated, every frame kept" \
    same "$(counted "${made[0]}")" "10"

# A mark drawn on an animation is drawn on every frame; pages it can't keep are refused.
run watermark.corner anim.gif moving.png
check "watermark keeps every frame of a GIF and an animated PNG, with their delays" \
    same "$(frames "${made[0]}"), $(counted "${made[1]}")" "3 / 100 200 300, 10"
check "watermark of a multi-page TIFF fails, says so and writes nothing" \
    eval '! q run watermark.corner pages.tiff -o "$out" >/dev/null && grep -q "has 3 pages" "$work/stderr" &&
        ! ls "$out" | grep -q "^pages-watermarked"'
rm -rf "$out"
q run imgsplit.frames moving.png -o "$out" >/dev/null
ffmpeg -v error -i moving.png -vf "select=eq(n\,6)" -frames:v 1 seventh.png
check "imgsplit.frames of an animated PNG writes each of its ten frames" \
    same "$(ls "$out/moving-frames" | wc -l) $(psnr "$out/moving-frames/frame-007.png" seventh.png)" \
    "10 inf"

# Sizes that don't divide by the rows and columns: ImageMagick puts the tiles back together into
# the picture itself, every pixel once, the last column and row included.
convert -size 451x301 -seed 3 plasma:fractal -depth 8 odd.png
rm -rf "$out"
q run imgsplit.grid -p rows=2 -p cols=3 odd.png -o "$out" >/dev/null
t=$out/odd-tiles
convert \( "$t/tile-1.png" "$t/tile-2.png" "$t/tile-3.png" +append \) \
    \( "$t/tile-4.png" "$t/tile-5.png" "$t/tile-6.png" +append \) -append rejoined.png
check "imgsplit.grid of 451 × 301 into 2 × 3 tiles loses no pixel" \
    same "$(identify -format '%w ' "$t"/tile-{1,2,3}.png)$(size rejoined.png) $(psnr odd.png rejoined.png)" \
    "150 150 151 451x301 inf"

# --- an input swapped for a FIFO or a device during a run fails alone -------------------------

# A few pictures slow enough to blur that the last input can be swapped once the first one is
# written: the run must neither hang on it nor read from it, and the others are written.
convert -size 900x700 -seed 4 plasma:fractal -depth 8 slow.png
for entry in "imgfilter.blur amount=60" "imgconvert.jpg quality=90"; do
    read -r tool param <<<"$entry"
    for swap in fifo device; do
        rm -rf "$out" last.png
        cp slow.png first.png && cp slow.png second.png && cp slow.png third.png
        cp base.png last.png
        timeout -k 5 60 "$quorvant" run "$tool" -p "$param" first.png second.png third.png last.png \
            -o "$out" >/dev/null 2>"$work/stderr" &
        runner=$!
        for _ in $(seq 600); do
            compgen -G "$out/first-*" >/dev/null && break
            sleep 0.05
        done
        rm -f last.png
        if [ $swap = fifo ]; then mkfifo last.png; else ln -s /dev/zero last.png; fi
        wait $runner
        code=$?
        check "$tool fails an input swapped for a $swap during the run and writes the others" \
            same "$code $(cat "$work/stderr") $(ls "$out" | wc -l)" \
            "1 Couldn’t read “last.png”: It isn’t a regular file. 3"
    done
done
rm -f last.png

# An input that cannot be read says why. Run as another user when run as root; a build in a folder
# only its owner may enter (a clone in `mktemp -d`) can't be run by another user, and the checks
# are skipped then, as root reads every file.
cp base.png locked.png
chmod 000 locked.png
as=()
if [ "$(id -u)" = 0 ]; then
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work")
    chmod 755 "$work"
    mkdir -p "$work/shared" && chmod 777 "$work/shared"
fi
if [ ${#as[@]} -gt 0 ] && ! "${as[@]}" test -x "$quorvant"; then
    echo "skipped: unreadable inputs, as the build folder can't be entered by another user"
else
    for tool in imgconvert.png imgmeta.strip imgfilter.mono; do
        "${as[@]}" "$quorvant" run "$tool" locked.png -o "$work/shared" >/dev/null 2>"$work/stderr"
        check "$tool says an unreadable input can’t be read for want of permission" \
            same "$(sed -E 's/^locked.png: //' "$work/stderr")" \
            "Couldn’t read “locked.png”: Permission denied."
    done
fi

# --- damaged inputs: said to be undecodable, nothing left behind ------------------------------

# Cut in half, or with bits flipped all through the pixel data past the header (a compressed
# TIFF keeps its directory at the end).
convert -size 200x150 -seed 1 plasma:fractal -depth 8 whole.png
for f in gif tiff png; do
    convert whole.png -compress zip "whole.$f"
    python3 - "whole.$f" "cut-$f.$f" "flipped-$f.$f" <<'EOF2'
import sys
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(data[:len(data) // 2])
flipped = bytearray(data)
start, step = (200, 5) if sys.argv[1].endswith('tiff') else (len(data) // 3, 7)
for i in range(start, len(data) // 2 if step == 5 else len(data) - 8, step):
    flipped[i] ^= 0x5a
open(sys.argv[3], 'wb').write(bytes(flipped))
EOF2
done
damaged=(cut-gif.gif cut-png.png flipped-gif.gif flipped-tiff.tiff flipped-png.png)
# undecodable TOOL FILE…: with a sound picture last (when every file fails only the first is
# told), the tool exits 1 naming each damaged file as undecodable, and writes the sound one alone.
undecodable() {
    local tool=$1 expected="" f
    shift
    for f in "$@"; do expected+="Can’t decode “$f”."$'\n'; done
    rm -rf "$out"
    q run "$tool" "$@" whole.png -o "$out" >/dev/null
    local code=$?
    same "$code $(cat "$work/stderr")" "1 ${expected%$'\n'}" &&
        same "$(ls -A "$out" | wc -l)" "1"
}
check "imgconvert says damaged inputs can’t be decoded" undecodable imgconvert.png "${damaged[@]}"
check "imgfilter says damaged inputs can’t be decoded" undecodable imgfilter.mono flipped-gif.gif \
    cut-png.png
rm -rf "$out"
q run imgsplit.frames flipped-gif.gif -o "$out" >/dev/null
check "imgsplit.frames of a damaged GIF fails and leaves no folder" \
    same "$? $(cat "$work/stderr") $(ls -A "$out" 2>/dev/null)" \
    "1 Couldn’t read any frame of “flipped-gif.gif”. "

# --- a wide blur stays libvips' Gaussian -----------------------------------------------------

# Amount 100 of an 800-pixel-wide picture is sigma 800 ÷ 50 = 16: wide enough for the fast path.
convert -size 800x600 -seed 2 plasma:fractal -depth 8 wide.png
run imgfilter.blur -p amount=100 wide.png
vips gaussblur wide.png wide-vips.png 16 --min-ampl 0.01
check "a wide blur matches vips gaussblur (PSNR >= 35 dB)" \
    awk -v db="$(psnr "${made[0]}" wide-vips.png | cut -d' ' -f1)" 'BEGIN { exit !(db >= 35) }'

# --- what imginspect shows --------------------------------------------------------------------

check "a PNG without pHYs shows 72 dpi" \
    same "$(q run imginspect.info notes.png | grep '^DPI')" "DPI          72.0"
check "a PNG of 300 dpi shows 300" \
    same "$(q run imginspect.info print.png | grep '^DPI')" "DPI          300.0"

# --- a watermark no font can draw fails --------------------------------------------------------

# A letter no installed font has would be drawn as an empty box: the run says so instead.
for code in 0915 13A0 2D30 1C5A A500; do
    if [ -z "$(fc-list ":charset=$code")" ]; then
        letter=$(printf "\\u$code")
        for run in "watermark.corner text" "watermark.meme top"; do
            read -r tool param <<<"$run"
            check "$tool with a letter no font has fails" \
                eval '! q run "$tool" -p "$param=Mark $letter" -o "$out" base.png'
            check "$tool names the letter" \
                grep -qF "No installed font can draw “$letter”." "$work/stderr"
        done
        break
    fi
done

finish
