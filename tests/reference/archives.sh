# Archives with names in many scripts, zipped and extracted by the program and judged by Info-ZIP
# and bsdtar; zips made by Python extracted by the program; zip bombs refused; folder sizes with a
# hard link against du; duplicates with hard links against find.
source "$(dirname "$0")/lib.sh" "$1"

long=$(printf 'é%.0s' $(seq 125))a.txt # 255 bytes
names=("café déjà vu.txt" "日本語のファイル.txt" "😀 emoji.txt" "مرحبا بالعالم.txt"
    "folder with space/ünï ñ.txt" "Ελληνικά/한국어.txt" "plain.txt")
make_tree() { # make_tree FOLDER [with-long-name]
    local n
    for n in "${names[@]}"; do
        mkdir -p "$1/$(dirname "$n")"
        printf '%s\n' "$n" >"$1/$n"
    done
    [ $# -lt 2 ] || printf 'long\n' >"$1/$long"
}
make_tree "$work/Tree" long
make_tree "$work/Short"
# The names an archive of FOLDER should list: folders with a trailing "/", sorted bytewise.
expected_names() { (cd "$1/.." && find "$(basename "$1")" -type d -printf '%p/\n' -o -printf '%p\n') | LC_ALL=C sort; }
expected=$(expected_names "$work/Tree")

# --- Zip, under every locale: Info-ZIP and bsdtar list the same names; both extract the tree. --
for locale in C.UTF-8 C POSIX; do
    out="$work/zip-$locale"
    mkdir "$out"
    zip=$(LC_ALL=$locale q run archive.zip "$work/Tree" -o "$out")
    check "zip under $locale writes Tree-archive.zip in the -o folder" same "$zip" "$out/Tree-archive.zip"
    [ -f "$zip" ] || continue
    check "unzip -Z1 lists every name ($locale)" same "$(unzip -Z1 "$zip" | LC_ALL=C sort)" "$expected"
    check "bsdtar -tf lists every name ($locale)" same "$(bsdtar -tf "$zip" | LC_ALL=C sort)" "$expected"
    mkdir "$out/info-zip" "$out/bsdtar"
    unzip -q "$zip" -d "$out/info-zip"
    check "unzip extracts the same tree ($locale)" diff -r "$work/Tree" "$out/info-zip/Tree"
    bsdtar -xf "$zip" -C "$out/bsdtar"
    check "bsdtar extracts the same tree ($locale)" diff -r "$work/Tree" "$out/bsdtar/Tree"
    back=$(LC_ALL=$locale q run archive.unzip "$zip" -o "$out")
    check "our unzip writes Tree-archive-extracted in the -o folder ($locale)" same "$back" "$out/Tree-archive-extracted"
    check "our unzip gives the same tree ($locale)" diff -r "$work/Tree" "$back/Tree"
    [ "$locale" = POSIX ] && continue # as C; each run of the sanitizer build takes a while
    listed=$(LC_ALL=$locale q run archive.list "$zip" | tail -n +2 | LC_ALL=C sort)
    check "our list shows every name ($locale)" same "$listed" "$expected"
done

# --- Tar flavours by GNU tar and bsdtar, extracted by the program. -------------------------------
mkdir "$work/tars"
flavour() { # flavour NAME FOLDER COMMAND…: makes tars/NAME from FOLDER with COMMAND, extracts it
    local name=$1 folder=$2
    shift 2
    (cd "$work" && "$@" "$work/tars/$name" "$(basename "$folder")") 2>"$work/stderr"
    check "$name made" test -s "$work/tars/$name"
    local back
    back=$(q run archive.unzip "$work/tars/$name" -o "$work/tars")
    check "$name extracted by us equals its folder" diff -r "$folder" "$back/$(basename "$folder")"
}
# ustar holds no name component over 100 bytes: its tree has no long name.
flavour gnu.tar.gz "$work/Tree" tar --format=gnu -czf
flavour pax.tar.xz "$work/Tree" tar --format=pax -cJf
flavour ustar.tar "$work/Short" tar --format=ustar -cf
flavour bsd-pax.tar.zst "$work/Tree" bsdtar --format=pax --zstd -cf
flavour bsd-ustar.tar "$work/Short" bsdtar --format=ustar -cf
flavour bsd-gnutar.tar.bz2 "$work/Tree" bsdtar --format=gnutar -cjf

# --- Zips made by Python: UTF-8 names with the flag, and CP437 names without it. ---------------
python3 - "$work" <<'EOF'
import sys, zipfile
out = sys.argv[1]
with zipfile.ZipFile(out + '/python-utf8.zip', 'w') as z:
    for n in ['a.txt', 'café.txt', '日本語.txt', 'dossier/café ünï.txt', 'z.txt']:
        z.writestr(n, n)
with zipfile.ZipFile(out + '/python-cp437.zip', 'w') as z:
    z.writestr('cafX.txt', 'cp437')
    z.writestr('dossier/Y.txt', 'cp437 folder')
data = open(out + '/python-cp437.zip', 'rb').read()
data = data.replace(b'cafX', b'caf\x82').replace(b'dossier/Y', b'dossier/\x81')
open(out + '/python-cp437.zip', 'wb').write(data)
EOF
# Python reads CP437 names the zip way: its listing is the judge of what they should become.
for z in python-utf8 python-cp437; do
    mkdir "$work/$z"
    listing=$(python3 -c 'import sys, zipfile; print("\n".join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))' "$work/$z.zip")
    back=$(LC_ALL=C q run archive.unzip "$work/$z.zip" -o "$work/$z")
    check "$z.zip extracted by us under C holds Python's names" \
        same "$(cd "$back" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)" "$listing"
    check "$z.zip listed by us holds Python's names" \
        same "$(q run archive.list "$work/$z.zip" | tail -n +2 | LC_ALL=C sort)" "$listing"
done

# --- Zip bombs: refused by us before anything is written, nothing left behind. -----------------
# Entries that share one stretch of data (Info-ZIP calls it a possible zip bomb too), an entry that
# holds far more than it states (zipinfo shows the stated size, unzip -p what it holds), and an
# ordinary deflate bomb that states more than a small file system has free (df says how much).
mkdir "$work/bombs"
python3 - "$work/bombs" <<'EOF'
import struct, sys, zlib
out = sys.argv[1]
def deflated(data, size=None):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush(), (zlib.crc32(data), len(data) if size is None else size)
def write(path, entries): # entries: (name, offset of its local header or None, (body, info))
    data, cd = b'', b''
    for name, at, (body, (crc, size)) in entries:
        n = name.encode()
        if at is None:
            at = len(data)
            data += struct.pack('<IHHHHHIIIHH', 0x04034b50, 20, 0, 8, 0, 0, crc, len(body), size,
                                len(n), 0) + n + body
        cd += struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 20, 20, 0, 8, 0, 0, crc, len(body),
                          size, len(n), 0, 0, 0, 0, 0, at) + n
    end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, len(entries), len(entries), len(cd),
                      len(data), 0)
    open(out + '/' + path, 'wb').write(data + cd + end)
mib = deflated(bytes(1 << 20))
write('overlap.zip', [('a.bin', None, mib), ('b.bin', 0, mib)])
write('lying.zip', [('big.bin', None, deflated(bytes(8 << 20), size=1000))])
zeros = deflated(bytes(16 << 20))
write('bomb.zip', [('part%d.bin' % i, None, zeros) for i in range(8)])
EOF
refused() { # refused ZIP FOLDER MESSAGE: our unzip of ZIP into FOLDER fails with MESSAGE, FOLDER stays empty
    local zip=$1 folder=$2 message=$3 status=0
    mkdir -p "$folder"
    q run archive.unzip "$zip" -o "$folder" >/dev/null || status=$?
    check "$(basename "$zip") is refused (exit $status)" test "$status" -ne 0
    check "$(basename "$zip") is refused with: $message" grep -qF "$message" "$work/stderr"
    check "$(basename "$zip") leaves nothing in its folder" absent "$(ls -A "$folder")"
}
unzip -t "$work/bombs/overlap.zip" >"$work/bombs/info-zip.txt" 2>&1
check "Info-ZIP finds overlap.zip's entries overlapping" grep -q overlapped "$work/bombs/info-zip.txt"
refused "$work/bombs/overlap.zip" "$work/bombs/overlap" "The archive’s entries overlap; it may be a decompression bomb."
check "zipinfo: lying.zip states 1000 bytes" same "$(zipinfo -l "$work/bombs/lying.zip" | awk '$NF == "big.bin" { print $4 }')" 1000
check "unzip -p: lying.zip holds 8 MiB" same "$(unzip -p "$work/bombs/lying.zip" | wc -c)" 8388608
refused "$work/bombs/lying.zip" "$work/bombs/lying" "The archive’s entry “big.bin” holds more than the size it states; it may be a decompression bomb."
mkdir "$work/bombs/small"
if mount -t tmpfs -o size=64m tmpfs "$work/bombs/small" 2>/dev/null; then
    stated=$(unzip -l "$work/bombs/bomb.zip" | tail -1 | awk '{ print $1 }')
    free=$(df -B1 --output=avail "$work/bombs/small" | tail -1)
    check "bomb.zip ($(stat -c %s "$work/bombs/bomb.zip") bytes) states $stated bytes, more than the $free free" test "$stated" -gt "$free"
    refused "$work/bombs/bomb.zip" "$work/bombs/small" "The archive needs more space than the destination has free."
    umount "$work/bombs/small"
else
    echo "skipped: the deflate bomb needs permission to mount a small file system"
fi

# --- Folder sizes with a hard link: du counts the file once, and so must we. --------------------
mkdir -p "$work/sizes/a" "$work/sizes/b"
head -c 3000000 /dev/urandom >"$work/sizes/a/big.bin"
ln "$work/sizes/a/big.bin" "$work/sizes/b/again.bin"
du_bytes=$(du -s -B1 "$work/sizes" | cut -f1)
header=$(q run folder.sizes "$work/sizes" | head -1)
shown=$(printf '%s\n' "$header" | sed -E 's/.* — ([0-9.,]+) (KB|MB|GB).*/\1 \2/')
ours=$(printf '%s\n' "$shown" | awk '{ gsub(",", "", $1); m = $2 == "KB" ? 1e3 : $2 == "MB" ? 1e6 : 1e9; print $1 * m }')
check "folder size with a hard link is du's ($header, du $du_bytes)" near "$ours" "$du_bytes" 150000

# --- Duplicates with hard links: find -samefile says how many other names the file has. ---------
mkdir -p "$work/dupes/d"
head -c 5000 /dev/urandom >"$work/dupes/d/a.bin"
cp "$work/dupes/d/a.bin" "$work/dupes/d/copy.bin"
ln "$work/dupes/d/a.bin" "$work/dupes/d/link1.bin"
ln "$work/dupes/d/a.bin" "$work/dupes/link2.bin"
links=$(($(find "$work/dupes" -samefile "$work/dupes/d/a.bin" | wc -l) - 1))
report=$(q run duplicates.find "$work/dupes")
check "the duplicates report says $links hard links were left out" \
    same "$(printf '%s\n' "$report" | tail -1)" "$links hard links to the same file were left out."
check "the duplicates report has one group of two" same "$(printf '%s\n' "$report" | sed -n 3p)" "5 KB × 2"

finish
