#!/usr/bin/env bash
# Pseudo-translates each real program (+30 %, every row), patches it with --fit-controls, starts
# it under Wine with its texts measured in 宋体 9 and holds what the program shows against what
# `forms --json` predicts: the windowed captions still cut and the overlaps left. Slow (about a
# minute per program where 32-bit code is emulated): not part of the tests.
# Usage: scripts/fit-real-programs.sh [OUT_FOLDER] [PROGRAM...]   (astrogrep simpleftp floppyforensics)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
shared="${SHARED:-$root/../shared}"
out="${1:-$(mktemp -d)}"
shift || true
cli="${VARNELLE_BUILD_DIR:-$root/build}/bin/varnelle-cli"
programs=("$@")
[[ ${#programs[@]} -gt 0 ]] || programs=(astrogrep simpleftp floppyforensics)

for name in "${programs[@]}"; do
    folder="$shared/realprogs/$name"
    exe=$(basename "$(ls "$folder"/*.exe)")
    work="$out/$name"
    rm -rf "$work" && mkdir -p "$work/run"
    cp "$folder/$exe" "$work/"
    "$cli" pseudo "$work/$exe" --expand 30 >"$work/pseudo.txt"
    "$cli" patch "$work/$exe" --fit-controls >"$work/patch.txt" 2>&1 || true
    "$cli" forms "$work/$exe" --json >"$work/forms.json"
    cp "$work/VB_Project/${exe}_ADD.exe" "$work/run/$exe"
    cp "$shared/realprogs/runtime/"{MSVBVM60.DLL,MSCOMCTL.OCX,RICHTX32.OCX} "$work/run/"
    VBRUN_TEXTS_FONT="宋体 9" "$shared/tools/vbrun/vbrun" --wait "${VBRUN_WAIT:-45}" --texts \
        --shot "$work/shot.png" "$work/run" "$exe" >"$work/texts.txt" 2>"$work/vbrun.err" || true
    echo "== $name"
    grep -E "仍|still|重叠|overlap" "$work/patch.txt" | head -40 || true
    python3 "$root/scripts/form_geometry_agreement.py" "$work/forms.json" "$work/texts.txt" \
        --widths --source "$folder/src" || true
done
