#!/usr/bin/env bash
# Proves the Windows installer under Wine, in a Wine prefix of its own:
#     check-windows-installer.sh INSTALLER.exe DIST_VST3_FOLDER WINE_PREFIX [VESK_RENDER.exe]
# A silent install puts every bundle of DIST_VST3_FOLDER, file for file, where hosts
# look for VST3 plug-ins (and, given the Windows vesk-render, each loads from there
# as the product its name says) and registers the uninstaller; the registered quiet
# uninstall removes them again and its registration. A silent install of the
# products named with /PRODUCTS= installs those and no other, and a name that is no
# product installs nothing and fails.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
installer=$(realpath "$1")
dist=$(realpath "$2")
prefix=$(realpath -m "$3")
host=${4:+$(realpath "$4")}
run() { "$here/wine-run.sh" "$prefix" "$@"; }
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\VeskSuite'
vst3="$prefix/drive_c/Program Files/Common Files/VST3"

fail() { echo "check-windows-installer: $*" >&2; exit 1; }

rm -rf "$prefix" "$prefix.lock"
export -n DISPLAY
run --prepare

names=()
while IFS= read -r -d '' bundle; do
    names+=("$(basename "$bundle" .vst3)")
done < <(find "$dist" -mindepth 1 -maxdepth 1 -type d -name '*.vst3' -print0 | sort -z)
[ "${#names[@]}" -gt 0 ] || fail "no bundles in $dist"

# Runs the installer silently with the options given as one command line, as
# Windows hands it over (Wine would quote each argument anew): from a batch file,
# as an administrator's deployment does. Its exit code.
install() {
    local status=0
    printf '@"Z:%s" /S %s\r\n@exit /b %%errorlevel%%\r\n' "${installer//\//\\}" "$*" > "$prefix/drive_c/install.cmd"
    run cmd /c 'C:\install.cmd' || status=$?
    WINEPREFIX=$prefix wineserver -w
    return "$status"
}

installedNames() {
    [ -d "$vst3" ] || return 0
    find "$vst3" -mindepth 1 -maxdepth 1 -type d -name 'Vesk *.vst3' -printf '%f\n' | sed 's/\.vst3$//' | sort
}

# The bundles installed are exactly the named ones, each the same files as its
# bundle in the dist folder.
expectInstalled() {
    local expected
    expected=$(printf '%s\n' "$@" | sort)
    [ "$(installedNames)" = "$expected" ] || fail "installed: $(installedNames | paste -sd, -), expected: $(echo "$expected" | paste -sd, -)"
    for name in "$@"; do
        diff -r "$dist/$name.vst3" "$vst3/$name.vst3" > /dev/null || fail "the installed $name.vst3 differs from its bundle"
    done
}

expectRegistered() {
    local registered
    registered=$(run reg query "$key" /v QuietUninstallString 2>/dev/null | tr -d '\r') || fail "no uninstaller registered under $key"
    echo "$registered" | grep -q 'Uninstall Vesk Suite.exe" /S' || fail "unexpected uninstall entry: $registered"
}

# The uninstaller runs from a copy of itself and returns at once; waiting for the
# prefix's processes waits for that copy too.
uninstallAndExpectNothingLeft() {
    run "C:\\Program Files\\Vesk Audio\\Uninstall Vesk Suite.exe" /S
    WINEPREFIX=$prefix wineserver -w
    [ ! -e "$prefix/drive_c/Program Files/Vesk Audio" ] || fail "the uninstaller's folder is left"
    [ -z "$(installedNames)" ] || fail "left after uninstalling: $(installedNames | paste -sd, -)"
    if run reg query "$key" > /dev/null 2>&1; then
        fail "uninstaller still registered"
    fi
}

install || fail "the silent install failed"
expectInstalled "${names[@]}"
expectRegistered
echo "check-windows-installer: ${#names[@]} bundles in C:\\Program Files\\Common Files\\VST3, uninstaller registered"
if [ -n "$host" ]; then
    for name in "${names[@]}"; do
        info=$(run "$host" --info --plugin "C:\\Program Files\\Common Files\\VST3\\$name.vst3" | tr -d '\r') \
            || fail "the installed $name.vst3 does not load"
        echo "$info" | grep -qF "\"name\": \"$name\"" || fail "the installed $name.vst3 loads as another product"
    done
    echo "check-windows-installer: every installed bundle loads from there as its product"
fi
uninstallAndExpectNothingLeft
echo "check-windows-installer: the uninstaller removed every bundle and its registration"

# A choice: the first product by its full name, the last without "Vesk " and in
# other letter case, with a space after the comma.
first=${names[0]}
last=${names[${#names[@]} - 1]}
short=${last#Vesk }
install "/PRODUCTS=\"$first, ${short^^}\"" || fail "the silent install of a choice failed"
if [ "$first" = "$last" ]; then
    expectInstalled "$first"
else
    expectInstalled "$first" "$last"
fi
expectRegistered
uninstallAndExpectNothingLeft
echo "check-windows-installer: /PRODUCTS=\"$first, ${short^^}\" installed those alone, and the uninstaller removed them"

status=0
install "/PRODUCTS=\"$first,No Such Product\"" || status=$?
[ "$status" -eq 2 ] || fail "an unknown product name gave exit code $status, not 2"
[ -z "$(installedNames)" ] || fail "an unknown product name still installed: $(installedNames | paste -sd, -)"
if run reg query "$key" > /dev/null 2>&1; then
    fail "an unknown product name still registered the uninstaller"
fi
echo "check-windows-installer: an unknown product name installed nothing (exit code 2)"
