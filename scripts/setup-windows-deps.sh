#!/usr/bin/env bash
# Optional: what the Windows build (scripts/build-windows.sh) needs on this Debian machine.
# Installs the MinGW-w64 cross compilers and Wine, then builds the third-party libraries for
# 64-bit Windows from Debian's source packages into DEPS (default build-windows/deps):
# SQLite (amalgamation), pugixml, GoogleTest (from /usr/src/googletest); xxHash is used in its
# header-only form, CLI11 and nlohmann/json are Debian's headers. The prebuilt Qt for MinGW is
# unpacked from VARNELLE_TOOLCHAINS when it holds one, and built with its script otherwise.
#   scripts/setup-windows-deps.sh [DEPS]
# Exits with 3 when something it needs cannot be had here (a package that does not install, a
# source package that cannot be fetched), so that CI can tell that from a build that fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps=$(mkdir -p "${1:-$root/build-windows/deps}" && cd "${1:-$root/build-windows/deps}" && pwd)
toolchains=${VARNELLE_TOOLCHAINS:-}
if [[ -z $toolchains ]]; then
  for t in "$root/../shared/toolchains" "$root/../../shared/toolchains"; do
    [[ -d $t ]] && toolchains=$(cd "$t" && pwd) && break
  done
fi
SUDO=""
[[ $(id -u) != 0 ]] && SUDO="sudo"
unavailable() {
  echo "setup-windows-deps: $*" >&2
  exit 3
}

# nsis makes the installer, librsvg2-bin and icoutils the icons.
packages=(g++-mingw-w64-x86-64-posix wine64 xvfb xauth tcl zip cmake qt6-base-dev-tools googletest
          libcli11-dev nlohmann-json3-dev dpkg-dev nsis librsvg2-bin icoutils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq \
      --no-install-recommends "${missing[@]}" >&2; } </dev/null ||
    unavailable "cannot install ${missing[*]}"
fi

tc=$root/cmake/mingw64-posix.cmake
src=$deps/src
mkdir -p "$src" "$deps/include" "$deps/lib"
cd "$src"

top_dir() {  # the folder a source tarball unpacks to
  tar tf "$1" | awk -F/ 'NR == 1 { print $1 }'
}

fetch() {  # Debian source package $1 into $src, once
  ls "$1"_*.dsc >/dev/null 2>&1 && return
  if ! grep -rqs "^Types:.*deb-src\|^deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    for f in /etc/apt/sources.list.d/*.sources; do
      grep -q '^Types: deb$' "$f" && sed 's/^Types: deb$/Types: deb-src/' "$f" | $SUDO tee "${f%.sources}-src.sources" >/dev/null
    done
    if [[ -f /etc/apt/sources.list ]]; then
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $SUDO tee /etc/apt/sources.list.d/from-list-src.list >/dev/null
    fi
    $SUDO apt-get update -qq </dev/null || unavailable "cannot read the source package lists"
  fi
  apt-get source --download-only "$1" >/dev/null 2>&1 </dev/null ||
    unavailable "cannot fetch the source package $1"
}

if [[ ! -f $deps/lib/libsqlite3.a ]]; then
  echo "SQLite for Windows" >&2
  fetch sqlite3
  dir=$(top_dir sqlite3_*[0-9].orig.tar.xz)
  [[ -d $dir ]] || tar xJf sqlite3_*[0-9].orig.tar.xz
  mkdir -p sqlite-amalgamation && (cd sqlite-amalgamation && [[ -f sqlite3.c ]] ||
    { "../$dir/configure" --disable-tcl >/dev/null && make sqlite3.c >/dev/null; })
  x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION -c \
    sqlite-amalgamation/sqlite3.c -o sqlite3.o
  x86_64-w64-mingw32-ar rcs "$deps/lib/libsqlite3.a" sqlite3.o
  cp sqlite-amalgamation/sqlite3.h "$deps/include/"
fi

if [[ ! -f $deps/include/xxhash.h ]]; then
  echo "xxHash (header-only)" >&2
  fetch xxhash
  dir=$(top_dir xxhash_*.orig.tar.gz)
  [[ -d $dir ]] || tar xzf xxhash_*.orig.tar.gz
  cp "$dir/xxhash.h" "$deps/include/"
fi

if [[ ! -f $deps/lib/libpugixml.a ]]; then
  echo "pugixml for Windows" >&2
  fetch pugixml
  dir=$(top_dir pugixml_*.orig.tar.gz)
  [[ -d $dir ]] || tar xzf pugixml_*.orig.tar.gz
  cmake -S "$dir" -B pugixml-build -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF >/dev/null
  cmake --build pugixml-build -j2 >/dev/null && cmake --install pugixml-build >/dev/null
fi

if [[ ! -f $deps/lib/libgtest.a ]]; then
  echo "GoogleTest for Windows" >&2
  cmake -S /usr/src/googletest -B gtest-build -DCMAKE_TOOLCHAIN_FILE="$tc" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build gtest-build -j2 >/dev/null && cmake --install gtest-build >/dev/null
fi

# Header-only libraries: Debian's headers, with package files that name only these headers (the
# host's own package files would add /usr/include to the Windows compiler's search path).
header_package() {  # name target header-dir
  mkdir -p "$deps/lib/cmake/$1"
  cat > "$deps/lib/cmake/$1/$1Config.cmake" <<CFG
if(NOT TARGET $2)
  add_library($2 INTERFACE IMPORTED)
  set_target_properties($2 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$deps/include")
endif()
CFG
  rm -rf "$deps/include/$3" && cp -r "/usr/include/$3" "$deps/include/$3"
}
header_package CLI11 CLI11::CLI11 CLI
header_package nlohmann_json nlohmann_json::nlohmann_json nlohmann

if [[ ${VARNELLE_WINDOWS_GUI:-1} != 1 ]]; then
  echo "Command line only: no Qt for Windows needed" >&2
elif [[ ! -d $deps/qt6-mingw64 ]]; then
  if [[ -n $toolchains && -f $toolchains/qt-6.4.2-mingw64.tar.xz ]]; then
    echo "Qt for Windows: unpacking the prebuilt one" >&2
    tar xJf "$toolchains/qt-6.4.2-mingw64.tar.xz" -C "$deps"
  elif [[ -n $toolchains && -x $toolchains/build-qt-mingw.sh ]]; then
    echo "Qt for Windows: building it (about an hour)" >&2
    "$toolchains/build-qt-mingw.sh" "$deps/qt6-mingw64" "$src/qt"
  else
    echo "No Qt for Windows: the workbench cannot be built" >&2
  fi
fi
echo "$deps"
