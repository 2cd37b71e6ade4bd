#!/usr/bin/env bash
# Builds Varnelle for 64-bit Windows on this Debian machine with MinGW-w64 and makes the
# download dist/Varnelle-<version>-win64.zip (the workbench when a Qt for Windows is at hand,
# the command line, their DLLs, Qt's plugins and Chinese translations, dictionaries, skins, help).
#   scripts/build-windows.sh [--test] [--no-zip]
#     --test    also run the core and command-line tests under wine64
# Environment: VARNELLE_WINDOWS_DEPS (default build-windows/deps), VARNELLE_TOOLCHAINS (the folder
# with the prebuilt Qt), VARNELLE_WINDOWS_GUI=0 to build without the workbench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
run_tests=0 zip=1
for a in "$@"; do
  case $a in
    --test) run_tests=1 ;;
    --no-zip) zip=0 ;;
    *) echo "usage: $0 [--test] [--no-zip]" >&2; exit 2 ;;
  esac
done
deps=$("$root/scripts/setup-windows-deps.sh" "${VARNELLE_WINDOWS_DEPS:-$root/build-windows/deps}" | tail -1)
build=$root/build-windows/build
qt=$deps/qt6-mingw64
gui=OFF
args=()
# ccache, when installed, keeps rebuilds of unchanged files cheap.
if command -v ccache >/dev/null; then
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if [[ ${VARNELLE_WINDOWS_GUI:-1} == 1 && -f $qt/lib/cmake/Qt6/Qt6Config.cmake ]]; then
  gui=ON
  args+=(-DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake)
fi
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw64-posix.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DVARNELLE_BUILD_BENCH=OFF -DVARNELLE_BUILD_GUI=$gui \
  -DSQLite3_INCLUDE_DIR="$deps/include" -DSQLite3_LIBRARY="$deps/lib/libsqlite3.a" \
  -DXXHASH_INCLUDE_DIR="$deps/include" -Dpugixml_DIR="$deps/lib/cmake/pugixml" \
  -DGTest_DIR="$deps/lib/cmake/GTest" -DCLI11_DIR="$deps/lib/cmake/CLI11" \
  -Dnlohmann_json_DIR="$deps/lib/cmake/nlohmann_json" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" "${args[@]}" >/dev/null

# The MinGW runtime (and Qt) DLLs sit beside the programs, for the tests as for the download.
mkdir -p "$build/bin"
runtime=(/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libstdc++-6.dll
         /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc_s_seh-1.dll
         /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll)
cp -u "${runtime[@]}" "$build/bin/"

targets=(varnelle-cli varnelle_core_tests varnelle_cli_tests)
[[ $gui == ON ]] && targets+=(varnelle)
cmake --build "$build" -j2 --target "${targets[@]}"

if ((run_tests)); then
  export VARNELLE_WINEPREFIX=$build/wineprefix
  ctest --test-dir "$build" -R '^varnelle_(core|cli)_tests$' --output-on-failure
fi

((zip)) || exit 0
version=$(sed -n 's/^#define VARNELLE_VERSION "\([0-9.]*\)"/\1/p' "$root/src/core/common/version.hpp")
stage=$root/build-windows/Varnelle-$version-win64
rm -rf "$stage" && mkdir -p "$stage"
cp "$build/bin/varnelle-cli.exe" "${runtime[@]}" "$stage/"
# The data the programs find beside themselves (dictionaries, skins, help).
for f in "$build/bin"/*; do
  case $(basename "$f") in
    *.exe|*.dll|*.a|wineprefix|*_tests*|*fixture*|*usage_check*) ;;
    *) cp -r "$f" "$stage/" ;;
  esac
done
if [[ $gui == ON ]]; then
  cp "$build/bin/varnelle.exe" "$stage/"
  cp "$qt"/bin/Qt6{Core,Gui,Widgets,Svg}.dll "$stage/" 2>/dev/null || cp "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
  mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats" "$stage/translations"
  cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$qt"/plugins/styles/*.dll "$stage/styles/" 2>/dev/null || true
  cp "$qt"/plugins/imageformats/*.dll "$stage/imageformats/" 2>/dev/null || true
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/" 2>/dev/null || true
  printf '[Paths]\nPlugins = .\nTranslations = translations\n' > "$stage/qt.conf"
fi
# Debug symbols stay in the build; the download carries none.
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/lib*.dll
mkdir -p "$root/dist"
out=$root/dist/Varnelle-$version-win64.zip
rm -f "$out"
(cd "$root/build-windows" && zip -qr9 "$out" "Varnelle-$version-win64")
echo "$out ($(du -h "$out" | cut -f1))"
