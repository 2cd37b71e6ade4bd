#!/usr/bin/env bash
# Installs the Debian packages Varnelle needs to build, test and run, when missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libxxhash-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libgl-dev qt6-translations-l10n librsvg2-bin
  xvfb xauth fonts-noto-cjk
  binutils
  libpugixml-dev libxml2-utils gettext libsqlite3-dev
  translate-toolkit
)
if [[ "${VARNELLE_WITH_CLANG:-1}" == 1 ]]; then
  # clang 19: the first Debian 12 clang whose C++23 library support includes std::expected.
  packages+=(clang-19 libclang-rt-19-dev)
fi
if [[ "${VARNELLE_WITH_CHM:-1}" == 1 ]]; then
  packages+=(fp-utils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  SUDO=""
  if [[ $(id -u) != 0 ]]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
