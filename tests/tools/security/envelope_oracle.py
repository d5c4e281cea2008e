#!/usr/bin/env python3
"""An independent reading and writing of the encryption envelope, for cross-checks.

usage: envelope_oracle.py check | seal IN OUT | open IN OUT | open-box IN OUT
The password (seal, open) or the hex key (open-box) arrives on standard input, never as an argument.
Exit codes: 0 done, 3 cannot open, 4 module missing.
"""
import os
import sys

try:
    from cryptography.hazmat.primitives import hashes
    from cryptography.hazmat.primitives.ciphers.aead import AESGCM
    from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC
    from cryptography.exceptions import InvalidTag
except ImportError:
    sys.exit(4)

MAGIC = b"QVNT1"


def key_for(password, salt):
    kdf = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=310000)
    return kdf.derive(password)


def main():
    mode = sys.argv[1]
    if mode == "check":
        return 0
    data = open(sys.argv[2], "rb").read()
    secret = sys.stdin.buffer.read()
    if mode == "seal":
        salt, nonce = os.urandom(16), os.urandom(12)
        out = MAGIC + salt + nonce + AESGCM(key_for(secret, salt)).encrypt(nonce, data, None)
    elif mode == "open":
        if len(data) < 49 or data[:5] != MAGIC:
            return 3
        try:
            out = AESGCM(key_for(secret, data[5:21])).decrypt(data[21:33], data[33:], None)
        except InvalidTag:
            return 3
    elif mode == "open-box":
        try:
            out = AESGCM(bytes.fromhex(secret.decode().strip())).decrypt(data[:12], data[12:], None)
        except InvalidTag:
            return 3
    else:
        return 2
    open(sys.argv[3], "wb").write(out)
    return 0


sys.exit(main())
