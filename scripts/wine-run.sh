#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine, in the given Wine prefix:
#     wine-run.sh PREFIX PROGRAM.exe [ARGS...]
#     wine-run.sh PREFIX --prepare      (makes the prefix, as the tests' first step)
# The prefix is made on first use; programs run headless unless DISPLAY is set (the
# editor's tests run under xvfb-run). Wine's own messages are silenced, and its
# optional .NET and browser add-ons are never offered.
set -euo pipefail

prefix=$1
shift
export WINEPREFIX=$prefix
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ -x /usr/lib/wine/wine64 ]; then
    wine=/usr/lib/wine/wine64
else
    wine=wine
fi

# One process makes the prefix; others wait for it rather than race it.
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
        "$wine" wineboot --init > /dev/null 2>&1
        wineserver -w
    fi
) 9> "$prefix.lock"

if [ "${1:-}" = "--prepare" ]; then
    exit 0
fi
exec "$wine" "$@"
