#!/usr/bin/env bash
# The main job on the bundled sample: installs what is missing, builds, then opens the
# workbench on the sample when a display is present, or scans it with the CLI otherwise.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARNELLE_BUILD_DIR:-$root/build}"
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh"

# Work on a copy so that the sample's project folder does not pile up in the build tree.
work="${VARNELLE_SAMPLE_DIR:-$build/sample-run}"
mkdir -p "$work"
cp -f "$build/sample/Demo.exe" "$work/Demo.exe"

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x "$build/bin/varnelle" && "${VARNELLE_CLI_ONLY:-0}" != 1 ]]; then
  exec "$build/bin/varnelle" --open "$work/Demo.exe"
fi
echo "No display: scanning the sample with varnelle-cli." >&2
exec "$build/bin/varnelle-cli" scan "$work/Demo.exe"
