#!/usr/bin/env bash
# Patches a copy of a real VB6 program with translations that make two forms grow without
# donors (the forms are moved), starts the result under Wine on a virtual screen and takes a
# screenshot. Slow (about a minute where 32-bit code is emulated): not part of the tests.
# Usage: scripts/check-real-program.sh [SHARED_FOLDER] [OUT_FOLDER]
# Needs the real programs and the Wine runner beside the project (../shared by default).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
shared="${1:-$root/../shared}"
out="${2:-$(mktemp -d)}"
cli="${VARNELLE_BUILD_DIR:-$root/build}/bin/varnelle-cli"
program="$shared/realprogs/floppyforensics/ff.exe"
[[ -f $program ]] || { echo "no real program at $program" >&2; exit 2; }
mkdir -p "$out/run"
cp "$program" "$out/ff.exe"

# A menu caption of the MDI form +20 bytes, the conversion form's caption +12 bytes, no donor.
rows=$("$cli" scan --json "$out/ff.exe" 2>/dev/null)
offset() { python3 -c "import json,sys; j=json.load(sys.stdin); print(next(r['Offset'] for r in j['ascii'] if r['Original']==sys.argv[1]))" "$1" <<<"$rows"; }
printf 'table\tOffset\tTranslation\n' >"$out/edits.tsv"
printf 'ascii\t%s\tMount Floppy Image - from a file .....\n' "$(offset 'Mount Floppy Image')" >>"$out/edits.tsv"
printf 'ascii\t%s\tCharacter Conversion Tools 12!!!\n' "$(offset 'Character Conversion')" >>"$out/edits.tsv"
"$cli" patch "$out/ff.exe" --edits "$out/edits.tsv"

cp "$out/VB_Project/ff.exe_ADD.exe" "$out/run/ff.exe"
cp "$shared/realprogs/runtime/MSVBVM60.DLL" "$out/run/"
# The window lies at the screen's centre; the click opens its File menu.
"$shared/tools/vbrun/vbrun" --wait 40 --shot "$out/shot.png" --keys "click:287,265 sleep:3" "$out/run" ff.exe
echo "Look at $out/shot-after.png: the File menu shows the lengthened caption."
