#!/usr/bin/env bash
# Drives the Windows installer as a silent install would, under wine64: installs into a
# temporary folder, checks the installed folder (scripts/check-windows-package.sh), the
# Start-menu entry and the uninstaller's registration, patches the sample program in a folder
# with a Chinese name with the installed command line, starts the installed workbench on a
# virtual screen, then uninstalls silently and checks that the program files, the entry and
# the registration are gone while the user's data stays.
#   scripts/check-windows-installer.sh SETUP.exe SAMPLE.exe [SCREENSHOT.png]
# SCREENSHOT: where to keep the installed workbench's main window (taken in any case).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
setup=$(realpath "${1:?usage: $0 SETUP.exe SAMPLE.exe [SCREENSHOT.png]}")
sample=$(realpath "${2:?usage: $0 SETUP.exe SAMPLE.exe [SCREENSHOT.png]}")
shot=${3:-}
export WINEPREFIX=${WINEPREFIX:-${VARNELLE_WINEPREFIX:-$root/build-windows/build/wineprefix}}
# No menu entries or file associations for the host's desktop; Chinese arguments pass as UTF-8.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=${wine%wine64}wineserver
run() { "$root/scripts/wine-run.sh" "$@"; }
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# NSIS takes /D= as the command line's last words; Wine hands it non-ASCII names garbled, so the
# install folder has spaces only, the work folder a Chinese name.
inst="$tmp/Programs Test/Varnelle"
work="$tmp/汉化 工作"
mkdir -p "$work"
cp "$sample" "$work/Demo.exe"
failed=0
expect() {  # description command...
  if "${@:2}"; then echo "ok    $1"; else echo "FAIL  $1"; failed=1; fi
}
registered() { grep -q '^\[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Varnelle\]' "$WINEPREFIX/user.reg"; }
shortcut() { find "$WINEPREFIX/drive_c/users" -path '*Start Menu/Programs/Varnelle.lnk' | grep -q .; }
unregistered() { ! registered; }
no_shortcut() { ! shortcut; }
user_data=$(find "$WINEPREFIX/drive_c/users" -maxdepth 1 -mindepth 1 -type d ! -name Public | head -1)/AppData/Roaming/Varnelle

run "$setup" /S "/D=$(windows_path "$inst")"
"$wineserver" -w
expect "installed into the folder given with /D" test -f "$inst/varnelle.exe" -a -f "$inst/uninstall.exe"
"$root/scripts/check-windows-package.sh" "$inst" | sed 's/^/      /' || failed=1
expect "Start-menu entry" shortcut
expect "uninstaller registered under HKCU" registered
expect "uninstaller's command names the installed folder" \
  grep -qF 'Programs Test\\Varnelle\\uninstall.exe' "$WINEPREFIX/user.reg"

version=$(run "$inst/varnelle-cli.exe" --version | tr -d '\r')
expect "installed command line starts ($version)" test -n "$version"
run "$inst/varnelle-cli.exe" patch --basic "$(windows_path "$work/Demo.exe")" >"$tmp/patch.txt" 2>&1 || true
expect "installed command line patches the sample from its basic dictionary" \
  test -s "$work/VB_Project/Demo.exe_ADD.exe"

# The workbench with its own platform plugin on a virtual screen: it opens the sample and
# saves its main window once the scan has ended.
timeout 180 xvfb-run -a -s "-screen 0 1280x900x24" "$root/scripts/wine-run.sh" "$inst/varnelle.exe" \
  --open "$(windows_path "$work/Demo.exe")" --grab "$(windows_path "$tmp/main.png")" >/dev/null 2>&1 || true
"$wineserver" -w
expect "installed workbench starts and shows the sample" test -s "$tmp/main.png"
[[ -n $shot && -s $tmp/main.png ]] && cp "$tmp/main.png" "$shot"

mkdir -p "$user_data" && touch "$user_data/kept.txt"
run "$inst/uninstall.exe" /S
"$wineserver" -w
expect "uninstaller removes the program files and the folder" test ! -e "$inst"
expect "uninstaller removes the Start-menu entry" no_shortcut
expect "uninstaller removes its registration" unregistered
expect "user data stays after a silent uninstall" test -f "$user_data/kept.txt"
expect "the projects beside the programs stay" test -f "$work/VB_Project/Demo.exe_ADD.exe"
rm -f "$user_data/kept.txt"
exit $failed
