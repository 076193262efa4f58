#!/usr/bin/env bash
# Packages: the installed tree and the .deb, each used by the consumer in
# examples/consumer through its CMake package and through pkg-config; the
# host authors' Windows zip made from the 32-bit qrvl0032.dll; libqrvl's
# Windows zips (qrvl-VERSION-win32.zip and -win64.zip, the 64-bit one with
# the qrvl tool), made from the builds of the win32 and win64 stages.
# The .deb is removed again at the end, so the machine stays as it was.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/deps.sh cmake ninja-build g++ pkgconf dpkg-dev binutils file

root=$PWD
build=build/pkg
work=$(mktemp -d)
pkg_was_installed=no
dpkg-query -W -f='${Status}' qrvl0032 2>/dev/null | grep -q "install ok installed" && pkg_was_installed=yes
cleanup() {
  if [ "$pkg_was_installed" = no ] && dpkg-query -W -f='${Status}' qrvl0032 2>/dev/null | grep -q "install ok installed"; then
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq --purge -o DPkg::Lock::Timeout=300 qrvl0032 >/dev/null
    echo "removed the qrvl0032 package again"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

example=examples/example.rtf
expected=examples/example.html

cmake --preset pkg >/dev/null
cmake --build --preset pkg
sh tools/check-elf-exports.sh $build/libqrvl0032.so --table tools/win32-exports.txt --soname libqrvl0032.so.1
# libqrvl: the calls of qrvl.h and nothing else, SONAME libqrvl.so.1.
sh tools/check-elf-exports.sh $build/libqrvl.so --header include/qrvl.h --soname libqrvl.so.1

# Builds an example program against a library found through PREFIX_PATH /
# PKG_CONFIG_PATH, with CMake both ways (find_package and pkg-config) and with
# a plain compiler line, runs it on the example, compares the page. A
# program that reads standard input ("stdin") gets the RTF there and --legacy,
# so that it writes the legacy profile's page; any other gets the two paths.
example_all_ways() { # LABEL PREFIX PCDIR LIBDIR FOLDER PROGRAM PACKAGE INPUT CC_FLAGS...
  local label=$1 prefix=$2 pcdir=$3 libdir=$4 folder=$5 program=$6 package=$7 input=$8
  shift 8
  run_example() { # PROGRAM PAGE
    if [ "$input" = stdin ]; then
      LD_LIBRARY_PATH=$libdir "$1" --legacy <$example >"$2"
    else
      LD_LIBRARY_PATH=$libdir "$1" $example "$2"
    fi
    cmp "$2" $expected
  }
  for way in cmake pkg-config; do
    local dir=$work/$program-$label-$way
    local flags=(-DCMAKE_BUILD_TYPE=Release)
    [ -n "$prefix" ] && flags+=(-DCMAKE_PREFIX_PATH="$prefix")
    [ $way = pkg-config ] && flags+=(-DQRVL_USE_PKG_CONFIG=ON)
    PKG_CONFIG_PATH=$pcdir cmake -S examples/$folder -B "$dir" -G Ninja "${flags[@]}" >/dev/null
    cmake --build "$dir" >/dev/null
    run_example "$dir/$program" "$dir/example.html"
    echo "examples/$folder ($label, $way): converted the example"
  done
  PKG_CONFIG_PATH=$pcdir cc "$@" examples/$folder/$program.c $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs $package) \
    -o "$work/$program-$label"
  run_example "$work/$program-$label" "$work/$program-cc-$label.html"
  echo "examples/$folder ($label, cc + pkg-config): converted the example"
}
# The legacy library's example (two paths) and libqrvl's (standard input to
# standard output).
examples_all_ways() { # LABEL PREFIX PCDIR LIBDIR
  example_all_ways "$@" consumer rtf2html qrvl0032 paths
  example_all_ways "$@" libqrvl rtfpipe qrvl stdin -std=c99 -Wall -Wextra -Wpedantic -Werror
}

# 1. The installed tree, in a folder of its own.
tree=$work/tree
cmake --install $build --prefix "$tree" >/dev/null
libdir=$(dirname "$(find "$tree" -name 'libqrvl0032.so' | head -1)")
for f in include/qrvl0032.h bin/qrvl share/man/man1/qrvl.1.gz share/doc/qrvl0032/copyright; do test -f "$tree/$f" || { echo "missing in the tree: $f"; exit 1; }; done
test -f "$tree/include/qrvl.h" || { echo "missing in the tree: include/qrvl.h"; exit 1; }
for f in libqrvl0032.so.1 libqrvl0032.so.1.0.0 pkgconfig/qrvl0032.pc cmake/qrvl0032/qrvl0032Config.cmake \
  libqrvl.so libqrvl.so.1 libqrvl.so.1.0.0 pkgconfig/qrvl.pc cmake/qrvl/qrvlConfig.cmake cmake/qrvl/qrvlConfigVersion.cmake; do
  test -e "$libdir/$f" || { echo "missing in the tree: $libdir/$f"; exit 1; }
done
cmp "$tree/share/doc/qrvl0032/copyright" LICENSE
"$tree/bin/qrvl" --version
# The .pc names the tree itself, so C++ users get no -I/usr/include.
grep -qx "prefix=$tree" "$libdir/pkgconfig/qrvl0032.pc"
grep -qx "prefix=$tree" "$libdir/pkgconfig/qrvl.pc"
examples_all_ways tree "$tree" "$libdir/pkgconfig" "$libdir"

# 2. The .deb, installed with apt-get.
(cd $build && cpack -G DEB >/dev/null)
deb=$(ls $build/packages/qrvl0032_*.deb)
dpkg-deb --field "$deb" Package Version Depends
dpkg-deb --contents "$deb" | awk '{print $6}' | grep -E 'qrvl|\.pc$|Config'
# The licence travels in the package, unchanged.
dpkg-deb --contents "$deb" | awk '{print $6}' | grep -qx './usr/share/doc/qrvl0032/copyright' ||
  { echo "the .deb holds no ./usr/share/doc/qrvl0032/copyright"; exit 1; }
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/qrvl0032/copyright | cmp - LICENSE
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=300 "$root/$deb" >/dev/null
qrvl --version
test "$(pkg-config --variable=prefix qrvl0032)" = /usr
test "$(pkg-config --variable=prefix qrvl)" = /usr
test "$(pkg-config --modversion qrvl)" = "$(sed -n 's/^#define QRVL_LIB_VERSION_STRING "\(.*\)"$/\1/p' include/qrvl.h)"
# Both libraries, each with its own SONAME, and both headers.
for f in /usr/include/qrvl.h /usr/include/qrvl0032.h; do test -f $f || { echo "the .deb installed no $f"; exit 1; }; done
multiarch_libdir=$(dirname "$(dpkg -L qrvl0032 | grep '/libqrvl.so.1$')")
test -e "$multiarch_libdir/libqrvl0032.so.1" || { echo "the .deb installed no libqrvl0032.so.1"; exit 1; }
qrvl convert --profile legacy $example "$work/deb.html"
cmp "$work/deb.html" $expected
# The installed tool's default is the html5 page of the built one.
qrvl convert $example "$work/deb5.html"
cmp "$work/deb5.html" <("$build/qrvl" convert $example -)
test -f /usr/share/man/man1/qrvl.1.gz
examples_all_ways deb "" "" ""

# 3. The Windows zip, from the 32-bit DLL build of the win32 stage (made
# here when that stage has not run; brought up to date when it has).
if [ -f build/win32/build.ninja ]; then cmake --build build/win32; else bash tools/stages/50-win32.sh; fi
tools/deps.sh unzip
(cd build/win32 && cpack -G ZIP >/dev/null)
zip=build/win32/packages/qrvl0032-1.0.0-win32.zip
top=qrvl0032-1.0.0-win32
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected=$(printf '%s\n' $top/LICENSE.txt $top/README.txt $top/bin/qrvl0032.dll $top/include/qrvl0032.h \
  $top/lib/libqrvl0032.dll.a $top/lib/qrvl0032-implib.def $top/lib/qrvl0032.def | sort)
[ "$listing" = "$expected" ] || { echo "zip holds:"; echo "$listing"; echo "expected:"; echo "$expected"; exit 1; }
unzip -p "$zip" $top/bin/qrvl0032.dll | cmp - build/win32/qrvl0032.dll
unzip -p "$zip" $top/include/qrvl0032.h | cmp - include/qrvl0032.h
unzip -p "$zip" $top/LICENSE.txt | cmp - LICENSE
unzip -p "$zip" $top/lib/libqrvl0032.dll.a >"$work/implib.a"
grep -q " T _RTFConvert@8$" <<<"$(i686-w64-mingw32-nm "$work/implib.a")"
echo "windows zip: $zip"

# 4. libqrvl's zips, from the win32 and win64 stages' builds (the 64-bit
# library alone is built here when that stage has not run).
libversion=$(sed -n 's/^#define QRVL_LIB_VERSION_STRING "\(.*\)"$/\1/p' include/qrvl.h)
if [ ! -f build/win64/build.ninja ]; then
  tools/deps.sh g++-mingw-w64-x86-64-posix googletest
  cmake --preset win64 >/dev/null
fi
for arch in win32 win64; do
  cmake --build build/$arch --target libqrvl_zip >/dev/null
  zip=build/$arch/packages/qrvl-$libversion-$arch.zip
  top=qrvl-$libversion-$arch
  listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
  files=($top/LICENSE.txt $top/README.txt $top/bin/qrvl.dll $top/include/qrvl.h $top/lib/libqrvl.dll.a $top/lib/qrvl.def)
  [ $arch = win64 ] && files+=($top/bin/qrvl.exe)
  expected=$(printf '%s\n' "${files[@]}" | sort)
  [ "$listing" = "$expected" ] || { echo "$zip holds:"; echo "$listing"; echo "expected:"; echo "$expected"; exit 1; }
  unzip -p "$zip" $top/bin/qrvl.dll | cmp - build/$arch/qrvl.dll
  # The import library binds programs to qrvl.dll (not to another module
  # of the build, such as the tool).
  triple=x86_64-w64-mingw32
  [ $arch = win32 ] && triple=i686-w64-mingw32
  unzip -p "$zip" $top/lib/libqrvl.dll.a >"$work/libqrvl-$arch.dll.a"
  bound=$($triple-dlltool --identify "$work/libqrvl-$arch.dll.a")
  [ "$bound" = qrvl.dll ] || { echo "$zip: lib/libqrvl.dll.a binds programs to '$bound', expected qrvl.dll"; exit 1; }
  unzip -p "$zip" $top/lib/qrvl.def | cmp - src/api/qrvl.def
  unzip -p "$zip" $top/include/qrvl.h | cmp - include/qrvl.h
  unzip -p "$zip" $top/LICENSE.txt | cmp - LICENSE
  if [ $arch = win64 ]; then unzip -p "$zip" $top/bin/qrvl.exe | cmp - build/win64/qrvl.exe; fi
  unzip -p "$zip" $top/README.txt | grep -q "libqrvl $libversion for" || { echo "$zip: README.txt names no version"; exit 1; }
  echo "windows zip: $zip"
done
echo "packages: tree, .deb and Windows zips checked"
