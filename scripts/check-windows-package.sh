#!/usr/bin/env bash
# Checks a Windows download against what a Windows user is given: the zip, its unpacked folder
# or an installed folder. Each line of the table below is one expectation; every failed one is
# reported, and any failure makes the check fail.
#   scripts/check-windows-package.sh ZIP|FOLDER [--cli-only]
# Needs x86_64-w64-mingw32-objdump (binutils-mingw-w64) and wrestool (icoutils).
set -euo pipefail
package=${1:?usage: $0 ZIP|FOLDER [--cli-only]}
cli_only=0
[[ ${2:-} == --cli-only ]] && cli_only=1
objdump=x86_64-w64-mingw32-objdump
if [[ -f $package ]]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  unzip -q "$package" -d "$tmp"
  dir=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -1)
else
  dir=$package
fi

#  kind        file                            expectation
table_all=(
  "console     varnelle-cli.exe"
  "icon        varnelle-cli.exe                16 32 48"
  "version     varnelle-cli.exe                Varnelle"
  "imports     varnelle-cli.exe"
  "file        README.txt"
  "file        help/index.html"
  "file        QX_Basic.QXD"
  "file        licenses/README.txt"
  "file        licenses/SQLite.txt"
  "file        licenses/pugixml.txt"
  "file        licenses/GCC-runtime.txt"
  "file        licenses/MinGW-w64.txt"
)
table_gui=(
  "gui         varnelle.exe"
  "icon        varnelle.exe                    16 32 48"
  "version     varnelle.exe                    Varnelle"
  "manifest    varnelle.exe                    PerMonitorV2 Microsoft.Windows.Common-Controls asInvoker"
  "imports     varnelle.exe"
  "file        licenses/Qt.txt"
  "file        licenses/LGPL-3.txt"
  "file        qt.conf"
  "file        translations/qtbase_zh_CN.qm"
  "plugin      platforms/qwindows.dll"
  "plugin      styles/qwindowsvistastyle.dll"
  "imports     platforms/qwindows.dll"
  "imports     styles/qwindowsvistastyle.dll"
)
table=("${table_all[@]}")
((cli_only)) || table+=("${table_gui[@]}")

subsystem() { "$objdump" -p "$1" | awk '$1 == "Subsystem" { print $3, $4 }'; }
# The DLLs a program or DLL loads: each must be in the package or be part of Windows.
system_dll() {
  case ${1,,} in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | \
      comdlg32.dll | imm32.dll | winmm.dll | ws2_32.dll | version.dll | uxtheme.dll | dwmapi.dll | \
      shlwapi.dll | msvcrt.dll | netapi32.dll | userenv.dll | mpr.dll | d3d9.dll | d3d11.dll | \
      dxgi.dll | dwrite.dll | d2d1.dll | authz.dll | setupapi.dll | wtsapi32.dll | psapi.dll | \
      bcrypt.dll | crypt32.dll | comctl32.dll | winspool.drv | rpcrt4.dll | secur32.dll | \
      shcore.dll | \
      api-ms-win-*) return 0 ;;
  esac
  return 1
}
check_imports() {  # file: every DLL it loads, and what those load, can be found
  local -a todo=("$1") seen=()
  local missing=""
  while ((${#todo[@]})); do
    local f=${todo[0]}
    todo=("${todo[@]:1}")
    local dll
    for dll in $("$objdump" -p "$f" | awk '/DLL Name:/ { print $3 }'); do
      [[ " ${seen[*]} " == *" ${dll,,} "* ]] && continue
      seen+=("${dll,,}")
      local shipped
      shipped=$(find "$(dirname "$f")" "$dir" -maxdepth 1 -iname "$dll" -print -quit)
      if [[ -n $shipped ]]; then
        todo+=("$shipped")
      elif ! system_dll "$dll"; then
        missing+=" $dll"
      fi
    done
  done
  [[ -z $missing ]] || { echo "loads DLLs the package lacks:$missing"; return 1; }
}
check() {  # kind file expectation...: prints nothing when met, the shortfall otherwise
  local kind=$1 file=$dir/$2
  shift 2
  [[ -f $file ]] || { echo "missing"; return 1; }
  case $kind in
    file | plugin) [[ -s $file ]] || { echo "empty"; return 1; } ;;
    gui) [[ $(subsystem "$file") == "(Windows GUI)" ]] || { echo "subsystem $(subsystem "$file")"; return 1; } ;;
    console) [[ $(subsystem "$file") == "(Windows CUI)" ]] || { echo "subsystem $(subsystem "$file")"; return 1; } ;;
    icon)
      local sizes size
      sizes=$(wrestool -x --type=14 "$file" 2>/dev/null | icotool -l - 2>/dev/null || true)
      [[ -n $sizes ]] || { echo "no icon resource"; return 1; }
      for size in "$@"; do
        [[ $sizes == *"--width=$size "* ]] || { echo "no $size px icon"; return 1; }
      done
      ;;
    version)
      local text
      text=$(wrestool -x --raw --type=16 "$file" | iconv -f UTF-16LE -t UTF-8 -c | tr -d '\0')
      [[ -n $text ]] || { echo "no version resource"; return 1; }
      local want
      for want in "$@"; do
        [[ $text == *"$want"* ]] || { echo "version resource lacks $want"; return 1; }
      done
      ;;
    manifest)
      local xml
      xml=$(wrestool -x --raw --type=24 "$file")
      [[ -n $xml ]] || { echo "no manifest"; return 1; }
      local want
      for want in "$@"; do
        [[ $xml == *"$want"* ]] || { echo "manifest lacks $want"; return 1; }
      done
      ;;
    imports) check_imports "$file" || return 1 ;;
  esac
}

failed=0
for row in "${table[@]}"; do
  read -r -a cells <<<"$row"
  if shortfall=$(check "${cells[@]}"); then
    printf 'ok    %-9s %s\n' "${cells[0]}" "${cells[1]}"
  else
    printf 'FAIL  %-9s %s: %s\n' "${cells[0]}" "${cells[1]}" "$shortfall"
    failed=1
  fi
done
exit $failed
