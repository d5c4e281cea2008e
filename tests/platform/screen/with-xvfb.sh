#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb, 1024 × 768, no window manager).
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../../xsession.sh"
need Xvfb
work=$(mktemp -d)
trap cleanup EXIT
start_xvfb 1024x768
"$@"
