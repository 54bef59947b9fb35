#!/usr/bin/env bash
# Makes the Windows installer of the suite from the collected Windows bundles:
#     make-windows-installer.sh DIST_VST3_FOLDER OUTPUT.exe
# One installer section per bundle, named as the product; see windows-installer.nsi.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bundles=$(cd "$1" && pwd)
out=$(realpath -m "$2")
version=$(sed -n 's/^project(Vesk VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
products="$work/products.nsh"
: > "$products"
removals=""
count=0
while IFS= read -r -d '' bundle; do
    name=$(basename "$bundle" .vst3)
    {
        echo "Section \"$name\""
        echo "    SetOutPath \"\${VESK_VST3_FOLDER}\\$name.vst3\""
        echo "    File /r \"$bundle/*\""
        echo "SectionEnd"
    } >> "$products"
    removals+="    RMDir /r \"\${VESK_VST3_FOLDER}\\$name.vst3\""$'\n'
    count=$((count + 1))
done < <(find "$bundles" -mindepth 1 -maxdepth 1 -type d -name '*.vst3' -print0 | sort -z)
if [ "$count" -eq 0 ]; then
    echo "make-windows-installer: no bundles in $bundles" >&2
    exit 1
fi
printf '!macro VESK_REMOVE_PRODUCTS\n%s!macroend\n' "$removals" >> "$products"

mkdir -p "$(dirname "$out")"
makensis -V2 -DVESK_PRODUCTS="$products" -DVESK_VERSION="$version" -DVESK_OUT="$out" "$here/scripts/windows-installer.nsi"
echo "make-windows-installer: $count products in $out"
