#!/usr/bin/env bash
# Start-up cost of the command line, measured as whole processes against a bare C++ program that
# prints its argument, and a bare program that only loads ICU and OpenSSL.
# Usage: bench/startup.sh [build folder]   (default: build/release)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cat >"$work/bare.cpp" <<'CPP'
#include <cstdio>
int main(int argc, char** argv) { if (argc > 1) std::puts(argv[1]); return 0; }
CPP
cat >"$work/libs.cpp" <<'CPP'
#include <cstdio>
#include <openssl/crypto.h>
#include <unicode/uchar.h>
int main(int argc, char** argv) {
    if (argc > 1) std::printf("%s %d %lu\n", argv[1], u_isalpha('a'), OpenSSL_version_num());
    return 0;
}
CPP
g++ -O2 "$work/bare.cpp" -o "$work/bare"
g++ -O2 "$work/libs.cpp" -o "$work/libs" $(pkg-config --cflags --libs icu-uc openssl)
hyperfine -N -i --warmup 20 --runs 300 \
    "$work/bare hello" \
    "$work/libs hello" \
    "$q list" \
    "$q run calendar" \
    "$q help case"
