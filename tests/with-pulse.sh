#!/usr/bin/env bash
# Runs a command with a sound server of its own (see start_pulse in xsession.sh): a silent default
# output and a 440 Hz sine wave as the default microphone. Used by tests that record sound.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/xsession.sh"
work=$(mktemp -d)
trap cleanup EXIT
start_pulse
"$@"
