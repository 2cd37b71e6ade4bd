#!/usr/bin/env bash
# The Windows command line against the Linux one on the real programs: each program is copied
# into a folder with a Chinese name and spaces, translated from the basic dictionary and patched
# by both builds; the patched programs must be byte for byte the same.
#   scripts/check-windows-e2e.sh [SHARED_FOLDER] [OUT_FOLDER]
# Needs build/bin/varnelle-cli (scripts/build.sh) and the Windows build (scripts/build-windows.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
shared="${1:-$root/../shared}"
[[ -d $shared/realprogs ]] || shared=/work/shared
out="${2:-$(mktemp -d)}"
linux="${VARNELLE_BUILD_DIR:-$root/build}/bin/varnelle-cli"
windows="$root/build-windows/build/bin/varnelle-cli.exe"
folder="汉化 测试"
failed=0
for program in floppyforensics/ff.exe astrogrep/AstroGrep.exe simpleftp/SimpleFtp.exe; do
  name=$(basename "$program")
  for side in linux windows; do
    mkdir -p "$out/$side/$folder"
    cp "$shared/realprogs/$program" "$out/$side/$folder/$name"
    chmod u+w "$out/$side/$folder/$name"
  done
  "$linux" patch --basic "$out/linux/$folder/$name" >/dev/null
  "$root/scripts/wine-run.sh" "$windows" patch --basic "$out/windows/$folder/$name" >/dev/null
  a="$out/linux/$folder/VB_Project/${name}_ADD.exe"
  b="$out/windows/$folder/VB_Project/${name}_ADD.exe"
  if cmp -s "$a" "$b" && ! cmp -s "$a" "$shared/realprogs/$program"; then
    echo "same: $name ($(stat -c %s "$a") bytes, $(sha256sum "$a" | cut -c1-16))"
  else
    echo "DIFFERENT: $name" >&2
    failed=1
  fi
done
exit $failed
