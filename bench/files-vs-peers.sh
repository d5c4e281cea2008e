#!/usr/bin/env bash
# The file tools against the programs people use for the same work, on files made here:
# checksums (sha256sum; "all" against md5sum, sha1sum, sha256sum and sha512sum one after the
# other), duplicates of 20,000 files (fdupes -r, jdupes -r), zipping, unzipping and tar
# extraction (zip -r, unzip, bsdtar), folder sizes (du -d1) and splitting (split -b).
# Usage: bench/files-vs-peers.sh [build folder]   (default: build/release)
# BIG_MB sets the size of the file hashed and split (default 1024); RUNS the runs of each
# program (default 5). The files go to TMPDIR (about four times BIG_MB plus 1.7 GB).
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
export LC_ALL=C.UTF-8 TZ=UTC HOME="$work/home" XDG_DATA_HOME="$work/home/data"
mkdir -p "$work/home"

# A file of random bytes (1 GiB unless BIG_MB says otherwise), and a tree of 20,000 small files where every fourth file has a
# twin, the rest share sizes but not contents (the case that makes both sides read files).
head -c $((${BIG_MB:-1024} << 20)) /dev/urandom > "$work/big.bin"
python3 - "$work/tree" <<'PY'
import os, sys, random
root = sys.argv[1]
random.seed(7)
for i in range(20000):
    folder = os.path.join(root, "d%03d" % (i % 200))
    os.makedirs(folder, exist_ok=True)
    size = 4096 + (i % 500) * 64
    data = random.Random(i // 2 if i % 4 == 0 else i * 7919).randbytes(size)
    with open(os.path.join(folder, "f%05d.bin" % i), "wb") as f:
        f.write(data)
PY
cp -r "$work/tree" "$work/zipme"
(cd "$work" && zip -qr peer.zip zipme && bsdtar -czf peer.tgz zipme)

h() { hyperfine --warmup 1 --runs "${RUNS:-5}" -N "$@"; }
h --export-markdown "$work/hash.md" \
    "sha256sum $work/big.bin" "$q run filehash $work/big.bin"
h "sh -c 'md5sum $work/big.bin; sha1sum $work/big.bin; sha256sum $work/big.bin; sha512sum $work/big.bin'" \
    "$q run filehash.all $work/big.bin"
h "fdupes -r $work/tree" "jdupes -r $work/tree" "$q run duplicates -p minKB=0 $work/tree"
# Every run writes into a fresh folder (the prepare step runs without a shell, so no globs).
h --prepare "sh -c 'rm -rf $work/x && mkdir -p $work/x'" \
    "sh -c 'cd $work && zip -qr x/z.zip zipme'" "$q run archive $work/zipme -o $work/x"
h --prepare "sh -c 'rm -rf $work/x && mkdir -p $work/x'" \
    "unzip -qo $work/peer.zip -d $work/x" "$q run archive.unzip $work/peer.zip -o $work/x"
h --prepare "sh -c 'rm -rf $work/x && mkdir -p $work/x'" \
    "bsdtar -xf $work/peer.tgz -C $work/x" "$q run archive.unzip $work/peer.tgz -o $work/x"
h "du -d1 $work/tree" "$q run folder $work/tree"
h --prepare "sh -c 'rm -rf $work/x && mkdir -p $work/x'" \
    "split -b 25M $work/big.bin $work/x/x" "$q run split $work/big.bin -o $work/x"
