#!/usr/bin/env bash
# Compares the render digests of two builds (see tests/engines/render_digest.cpp):
# every product, rate and setting must render the same bits in both.
#   compare-renders.sh DIGEST_PROGRAM_A DIGEST_PROGRAM_B
set -euo pipefail
a=$(mktemp) b=$(mktemp)
trap 'rm -f "$a" "$b"' EXIT
"$1" > "$a"
"$2" > "$b"
if ! diff -u "$a" "$b" > /dev/null; then
    echo "compare-renders: these renders differ between $1 and $2:"
    # A render one program makes and the other does not counts as differing too.
    diff "$a" "$b" | grep '^[<>]' | cut -c3- | awk '!seen[$1, $2, $3]++ { print "  product " $1 " at " $2 " Hz, " $3 }'
    exit 1
fi
echo "compare-renders: $(wc -l < "$a") renders identical"
