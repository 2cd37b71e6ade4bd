#!/usr/bin/env bash
# Runs a Windows program of the Windows build under wine64, in the build's own Wine prefix
# (build-windows/build/wineprefix unless WINEPREFIX is set): the emulator CMake and CTest use.
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-${VARNELLE_WINEPREFIX:-$here/build-windows/build/wineprefix}}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot --init >/dev/null 2>&1 || true
  "${wine%wine64}wineserver" -w 2>/dev/null || true
fi
exec "$wine" "$@"
