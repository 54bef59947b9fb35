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
choices=""
unselect=""
count=0
while IFS= read -r -d '' bundle; do
    name=$(basename "$bundle" .vst3)
    count=$((count + 1))
    {
        echo "Section \"$name\" product_$count"
        echo "    SetOutPath \"\${VESK_VST3_FOLDER}\\$name.vst3\""
        echo "    File /r \"$bundle/*\""
        echo "SectionEnd"
    } >> "$products"
    removals+="    RMDir /r \"\${VESK_VST3_FOLDER}\\$name.vst3\""$'\n'
    choices+="    \${If} \$0 == \"$name\""$'\n'
    choices+="        !insertmacro SelectSection \${product_$count}"$'\n'
    choices+="        StrCpy \$1 1"$'\n'
    choices+="    \${EndIf}"$'\n'
    unselect+="    !insertmacro UnselectSection \${product_$count}"$'\n'
done < <(find "$bundles" -mindepth 1 -maxdepth 1 -type d -name '*.vst3' -print0 | sort -z)
if [ "$count" -eq 0 ]; then
    echo "make-windows-installer: no bundles in $bundles" >&2
    exit 1
fi
printf '!macro VESK_REMOVE_PRODUCTS\n%s!macroend\n' "$removals" >> "$products"
# The sections are declared above the functions that pick them (windows-installer.nsi).
{
    printf '!macro VESK_UNSELECT_PRODUCTS\n%s!macroend\n' "$unselect"
    printf '; Selects the product section named $0 (the case is ignored); $1 is 1 when one is.\n'
    printf 'Function VeskSelectProductNamed\n    StrCpy $1 0\n%sFunctionEnd\n' "$choices"
} > "$work/choices.nsh"

mkdir -p "$(dirname "$out")"
makensis -V2 -DVESK_PRODUCTS="$products" -DVESK_CHOICES="$work/choices.nsh" -DVESK_VERSION="$version" -DVESK_OUT="$out" "$here/scripts/windows-installer.nsi"
echo "make-windows-installer: $count products in $out"
