#!/usr/bin/env bash
# Proves the Windows installer under Wine, in a Wine prefix of its own:
#     check-windows-installer.sh INSTALLER.exe DIST_VST3_FOLDER WINE_PREFIX
# A silent install puts every bundle of DIST_VST3_FOLDER where hosts look for VST3
# plug-ins and registers the uninstaller; the registered quiet uninstall removes
# them again and its registration.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
installer=$(realpath "$1")
dist=$(realpath "$2")
prefix=$(realpath -m "$3")
run() { "$here/wine-run.sh" "$prefix" "$@"; }
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VeskSuite'

rm -rf "$prefix" "$prefix.lock"
export -n DISPLAY
run --prepare
vst3="$prefix/drive_c/Program Files/Common Files/VST3"
expected=$(find "$dist" -mindepth 1 -maxdepth 1 -type d -name '*.vst3' | wc -l)

fail() { echo "check-windows-installer: $*" >&2; exit 1; }

run "$installer" /S
WINEPREFIX=$prefix wineserver -w
installed=0
while IFS= read -r -d '' bundle; do
    name=$(basename "$bundle" .vst3)
    module="$vst3/$name.vst3/Contents/x86_64-win/$name.vst3"
    [ -f "$module" ] || fail "not installed: $module"
    cmp -s "$module" "$bundle/Contents/x86_64-win/$name.vst3" || fail "installed module differs: $name"
    installed=$((installed + 1))
done < <(find "$dist" -mindepth 1 -maxdepth 1 -type d -name '*.vst3' -print0)
[ "$installed" -eq "$expected" ] || fail "$installed of $expected bundles installed"

registered=$(run reg query "$key" /v QuietUninstallString 2>/dev/null | tr -d '\r') || fail "no uninstaller registered under $key"
echo "$registered" | grep -q 'Uninstall Vesk Suite.exe" /S' || fail "unexpected uninstall entry: $registered"
echo "check-windows-installer: $installed bundles in C:\\Program Files\\Common Files\\VST3, uninstaller registered"

# The uninstaller runs from a copy of itself and returns at once; waiting for the
# prefix's processes waits for that copy too.
run "C:\\Program Files\\Vesk Audio\\Uninstall Vesk Suite.exe" /S
WINEPREFIX=$prefix wineserver -w
[ ! -e "$prefix/drive_c/Program Files/Vesk Audio" ] || fail "the uninstaller's folder is left"
left=0
if [ -d "$vst3" ]; then
    left=$(find "$vst3" -mindepth 1 -maxdepth 1 -name 'Vesk *' | wc -l)
fi
[ "$left" -eq 0 ] || fail "$left bundles left after uninstalling"
if run reg query "$key" > /dev/null 2>&1; then
    fail "uninstaller still registered"
fi
echo "check-windows-installer: the uninstaller removed every bundle and its registration"
