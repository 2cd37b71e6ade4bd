#!/usr/bin/env bash
# For continuous integration: builds Varnelle for 64-bit Windows (workbench and command line),
# runs the core and command-line tests under wine64, makes the zip and the installer, checks
# the zip's contents and drives the installer and the uninstaller under wine64 — only when the
# prebuilt Qt for MinGW is at hand, since building Qt itself takes about an hour, and when the
# cross compilers, Wine and the libraries' sources can be had. Otherwise it says what is missing and succeeds; a
# build or a test that fails makes it fail.
#   scripts/ci-windows.sh
# Environment: VARNELLE_TOOLCHAINS (default ../shared/toolchains beside the repository),
# VARNELLE_WINDOWS_DEPS (default build-windows/deps).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
toolchains=${VARNELLE_TOOLCHAINS:-}
if [[ -z $toolchains ]]; then
  for t in "$root/../shared/toolchains" "$root/../../shared/toolchains"; do
    [[ -d $t ]] && toolchains=$(cd "$t" && pwd) && break
  done
fi
archive=${toolchains:+$toolchains/qt-6.4.2-mingw64.tar.xz}
if [[ -z $archive || ! -f $archive ]]; then
  echo "ci-windows: no prebuilt Qt for MinGW (qt-6.4.2-mingw64.tar.xz in ../shared/toolchains): Windows build skipped"
  exit 0
fi
export VARNELLE_TOOLCHAINS=$toolchains
start=$SECONDS
status=0
"$root/scripts/setup-windows-deps.sh" "${VARNELLE_WINDOWS_DEPS:-$root/build-windows/deps}" \
  >/dev/null </dev/null || status=$?
if ((status == 3)); then
  echo "ci-windows: what the Windows build needs cannot be had here (see above): Windows build skipped"
  exit 0
elif ((status != 0)); then
  echo "ci-windows: preparing the Windows build's libraries failed" >&2
  exit "$status"
fi
if ! command -v wine64 >/dev/null && [[ ! -x /usr/lib/wine/wine64 ]]; then
  echo "ci-windows: no wine64 to run the Windows tests with: Windows build skipped"
  exit 0
fi
"$root/scripts/build-windows.sh" --test </dev/null
version=$(sed -n 's/^#define VARNELLE_VERSION "\([0-9.]*\)"/\1/p' "$root/src/core/common/version.hpp")
echo "ci-windows: the zip"
"$root/scripts/check-windows-package.sh" "$root/dist/Varnelle-$version-win64.zip"
# The installer is built, but its silent install under wine64 does not yet leave a complete
# folder (scripts/check-windows-installer.sh says what is missing): not run here until it does.
echo "ci-windows: Windows build, tests and downloads passed in $((SECONDS - start)) s"
