#!/usr/bin/env bash
# Builds Varnelle for 64-bit Windows on this Debian machine with MinGW-w64 and makes the
# downloads: dist/Varnelle-<version>-win64.zip (the workbench and the command line, their DLLs,
# Qt's plugins and Chinese translations, dictionaries, skins, help, a readme and the licences)
# and dist/Varnelle-<version>-setup.exe, an installer of the same for the current user.
#   scripts/build-windows.sh [--test] [--no-zip] [--cli-only]
#     --test      also run the core and command-line tests under wine64
#     --no-zip    build only
#     --cli-only  build the command line alone: dist/Varnelle-<version>-win64-cli.zip, no
#                 installer. Without it the build fails, saying what is missing, when the
#                 workbench cannot be built: a download without the workbench is never made
#                 by accident.
# Environment: VARNELLE_WINDOWS_DEPS (default build-windows/deps), VARNELLE_TOOLCHAINS (the folder
# with the prebuilt Qt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
run_tests=0 zip=1 cli_only=0
for a in "$@"; do
  case $a in
    --test) run_tests=1 ;;
    --no-zip) zip=0 ;;
    --cli-only) cli_only=1 ;;
    *) echo "usage: $0 [--test] [--no-zip] [--cli-only]" >&2; exit 2 ;;
  esac
done
fail() {
  echo "build-windows: $*" >&2
  exit 1
}
# The Qt for Windows is neither unpacked nor built for the command line alone.
if ((cli_only)); then export VARNELLE_WINDOWS_GUI=0; else export VARNELLE_WINDOWS_GUI=1; fi
deps=$("$root/scripts/setup-windows-deps.sh" "${VARNELLE_WINDOWS_DEPS:-$root/build-windows/deps}" | tail -1)
build=$root/build-windows/build
qt=$deps/qt6-mingw64
gui=OFF
args=()
if ((!cli_only)) && [[ ! -f $qt/lib/cmake/Qt6/Qt6Config.cmake ]]; then
  fail "no Qt for Windows in $qt: the workbench cannot be built. Put the prebuilt" \
    "qt-6.4.2-mingw64.tar.xz in ../shared/toolchains (or name its folder in VARNELLE_TOOLCHAINS)," \
    "or give --cli-only to build the command line alone"
fi
# ccache, when installed, keeps rebuilds of unchanged files cheap.
if command -v ccache >/dev/null; then
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
if ((!cli_only)); then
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

targets=(varnelle-cli varnelle_core_tests varnelle_cli_tests varnelle_sample)
[[ $gui == ON ]] && targets+=(varnelle)
# The data beside the programs: skins and help (the dictionaries are copied when configuring).
for t in varnelle_skins varnelle_help; do
  grep -qs "^$t:" "$build/Makefile" && targets+=("$t")
done
cmake --build "$build" -j2 --target "${targets[@]}"
if [[ $gui == ON && ! -f $build/bin/varnelle.exe ]]; then
  fail "the workbench varnelle.exe was not built (is Qt found in $qt?)"
fi

if ((run_tests)); then
  export VARNELLE_WINEPREFIX=$build/wineprefix
  ctest --test-dir "$build" -R '^varnelle_(core|cli)_tests$' --output-on-failure
fi

((zip)) || exit 0
for tool in zip makensis; do
  command -v $tool >/dev/null || fail "$tool is missing (scripts/setup-windows-deps.sh installs it)"
done
version=$(sed -n 's/^#define VARNELLE_VERSION "\([0-9.]*\)"/\1/p' "$root/src/core/common/version.hpp")
name=Varnelle-$version-win64
((cli_only)) && name+=-cli
stage=$root/build-windows/$name
rm -rf "$stage" && mkdir -p "$stage"
cp "$build/bin/varnelle-cli.exe" "${runtime[@]}" "$stage/"
# The data the programs find beside themselves (dictionaries, skins, help).
for f in "$build/bin"/*; do
  case $(basename "$f") in
    *.exe|*.dll|*.a|wineprefix|*_tests*|*fixture*|*usage_check*) ;;
    *) cp -r "$f" "$stage/" ;;
  esac
done
[[ -f $stage/help/index.html ]] || fail "the help pages were not built into $build/bin/help"
if [[ $gui == ON ]]; then
  cp "$build/bin/varnelle.exe" "$stage/"
  cp "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$stage/"
  mkdir -p "$stage/platforms" "$stage/styles" "$stage/imageformats" "$stage/translations"
  cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
  cp "$qt"/plugins/styles/*.dll "$stage/styles/" 2>/dev/null || true
  cp "$qt"/plugins/imageformats/*.dll "$stage/imageformats/" 2>/dev/null || true
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$stage/translations/" 2>/dev/null || true
  printf '[Paths]\nPlugins = .\nTranslations = translations\n' > "$stage/qt.conf"
fi
# Debug symbols stay in the build; the download carries none.
x86_64-w64-mingw32-strip --strip-unneeded "$stage"/*.exe "$stage"/lib*.dll

# The readme and the licences of what the download ships. Text files get Windows line ends and
# a byte-order mark, so that every Notepad reads them as UTF-8.
windows_text() {  # source destination
  { printf '\xef\xbb\xbf'; sed 's/\r\?$/\r/' "$1"; } > "$2"
}
sed "s/@VERSION@/$version/g" "$root/packaging/windows/readme.txt" > "$build/readme.txt"
windows_text "$build/readme.txt" "$stage/README.txt"
licences=$stage/licenses
mkdir -p "$licences"
licence() {  # name source
  [[ -f $2 ]] || fail "the licence of $1 is missing: $2"
  windows_text "$2" "$licences/$1.txt"
}
windows_text "$root/packaging/windows/licenses.txt" "$licences/README.txt"
licence SQLite "$root/packaging/windows/sqlite-public-domain.txt"
licence pugixml "$(ls -d "$deps"/src/pugixml-*/ | head -1)LICENSE.md"
licence xxHash "$(ls -d "$deps"/src/xxHash-*/ | head -1)LICENSE"
licence CLI11 /usr/share/doc/libcli11-dev/copyright
licence nlohmann-json /usr/share/doc/nlohmann-json3-dev/copyright
licence GCC-runtime /usr/share/doc/gcc-mingw-w64-base/copyright
licence MinGW-w64 /usr/share/doc/mingw-w64-common/copyright
licence GPL-3 /usr/share/common-licenses/GPL-3
if [[ $gui == ON ]]; then
  licence Qt /usr/share/doc/libqt6core6/copyright
  licence LGPL-3 /usr/share/common-licenses/LGPL-3
  # How the shipped Qt was configured and changed, as the LGPL asks.
  toolchains=${VARNELLE_TOOLCHAINS:-$root/../shared/toolchains}
  [[ -f $toolchains/build-qt-mingw.sh ]] && cp "$toolchains/build-qt-mingw.sh" "$licences/Qt-build-qt-mingw.sh"
fi

mkdir -p "$root/dist"
out=$root/dist/$name.zip
rm -f "$out"
(cd "$root/build-windows" && zip -qr9 "$out" "$name")
echo "$out ($(du -h "$out" | cut -f1))"

if [[ $gui == ON ]]; then
  # The installer takes the zip's folder; its uninstaller removes exactly those files, and the
  # folders when nothing else is left in them.
  (
    cd "$stage"
    find . -type f | sort | sed 's|^\./||; s|/|\\|g' | awk '{ print "Delete \"$INSTDIR\\" $0 "\"" }'
    find . -mindepth 1 -type d | sort -r | sed 's|^\./||; s|/|\\|g' | awk '{ print "RMDir \"$INSTDIR\\" $0 "\"" }'
  ) > "$build/uninstaller-files.nsh"
  setup=$root/dist/Varnelle-$version-setup.exe
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" -DOUTFILE="$setup" \
    -DICON="$build/windows_icon/varnelle.ico" -DUNFILES="$build/uninstaller-files.nsh" \
    "$root/packaging/windows/installer.nsi" >&2
  echo "$setup ($(du -h "$setup" | cut -f1))"
fi
