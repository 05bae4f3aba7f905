#!/usr/bin/env bash
# Installs what a purpose needs, only what is missing, with apt-get (through
# apt-install.sh, which waits for another apt run). Run as root.
# Usage: scripts/install-deps.sh PURPOSE...
#   build          CMake, make and the C++ compiler (brax alone)
#   test           the Linux tests
#   bench          the benchmarks in bench/
#   package        building and checking the .deb and the .zip
#   windows-build  cross-building brax.exe
#   windows        brax.exe's tests under Wine
#   linux-cross    cross-building brax for arm64, armhf and i386 and running
#                  it under qemu-user
#   fuzz           the libFuzzer targets (fuzz.sh adds clang's runtime)
#   all            every one of them
set -euo pipefail
here=$(dirname "$0")

# The purposes each purpose builds on: it takes their rows too.
declare -A builds_on=(
  [build]=tools [windows-build]=tools [fuzz]=tools [linux-cross]=tools
  [test]=build [bench]=build [package]=build [windows]="build windows-build"
  [all]="test bench package windows fuzz linux-cross"
)

# purpose | the check that shows it is there | the Debian package that brings it
rows=$(cat <<'ROWS'
tools         | command -v cmake                                  | cmake
tools         | command -v make                                   | make
build         | command -v g++                                    | g++
test          | test -f /usr/include/gtest/gtest.h                | libgtest-dev
test          | command -v tmux                                   | tmux
test          | command -v setsid                                 | util-linux
test          | command -v addr2line                              | binutils
test          | command -v mandoc                                 | mandoc
test          | command -v setfacl                                | acl
test          | test -x /usr/lib/ifmail/ifindex -a -x /usr/lib/ifmail/nlookup | ifcico
test          | test -f /usr/share/zoneinfo/Europe/Berlin         | tzdata
bench         | test -f /usr/include/benchmark/benchmark.h        | libbenchmark-dev
bench         | command -v mawk                                   | mawk
bench         | test -x /usr/bin/time                             | time
bench         | command -v tmux                                   | tmux
package       | command -v dpkg-shlibdeps                         | dpkg-dev
package       | command -v lintian                                | lintian
package       | command -v mandoc                                 | mandoc
package       | command -v file                                   | file
package       | command -v unzip                                  | unzip
windows-build | command -v x86_64-w64-mingw32-g++-posix           | g++-mingw-w64-x86-64-posix
windows-build | command -v x86_64-w64-mingw32-addr2line           | binutils-mingw-w64-x86-64
windows-build | command -v i686-w64-mingw32-g++-posix             | g++-mingw-w64-i686-posix
windows-build | command -v i686-w64-mingw32-addr2line             | binutils-mingw-w64-i686
windows       | test -x /usr/lib/wine/wine64 -a -x /usr/lib/wine/wineserver64 | wine64
windows       | test -x /usr/lib/wine/wine                        | wine32:i386
windows       | test -f /usr/src/googletest/CMakeLists.txt        | googletest
windows       | command -v script                                 | bsdutils
windows       | command -v tmux                                   | tmux
fuzz          | command -v clang++                                | clang
linux-cross   | command -v aarch64-linux-gnu-g++                  | g++-aarch64-linux-gnu
linux-cross   | command -v arm-linux-gnueabihf-g++                | g++-arm-linux-gnueabihf
linux-cross   | command -v i686-linux-gnu-g++                     | g++-i686-linux-gnu
linux-cross   | test -x /usr/libexec/qemu-binfmt/aarch64-binfmt-P | qemu-user-static
linux-cross   | test -f /usr/src/googletest/CMakeLists.txt        | googletest
ROWS
)
# What the rows are for, where the package's name does not say it: setsid
# starts test runs in their own session, addr2line reads the fault report,
# mandoc checks the manual page, setfacl puts access lists on old lists,
# ifcico's indexer and lookup read brax's lists, a test reads local times in
# Europe/Berlin, mawk is the conversion the benchmarks compare against and
# GNU time their peak memory, script(1) gives Wine a pseudo-terminal, the
# cross compilers bring their C library (libc6-dev-ARCH-cross, under
# /usr/TRIPLET) and binutils (addr2line), and googletest is compiled into
# every cross-build's tests. Debian's
# wine64 keeps its loader and server in /usr/lib/wine, off the PATH, and so
# does wine32 (the 32-bit loader, for the 32-bit brax.exe), a package of the
# i386 architecture, which apt-install.sh adds.

declare -A wanted=()
want() {
  [ -n "${wanted[$1]:-}" ] && return
  if [ -z "${builds_on[$1]+set}" ] && ! grep -q "^$1 " <<<"$rows"; then
    echo "install-deps.sh: no purpose '$1'" >&2
    exit 2
  fi
  wanted[$1]=1
  local base
  for base in ${builds_on[$1]:-}; do want "$base"; done
}
[ $# -gt 0 ] || { echo "usage: scripts/install-deps.sh PURPOSE..." >&2; exit 2; }
for purpose in "$@"; do want "$purpose"; done

missing=()
while IFS='|' read -r purpose check package; do
  purpose=${purpose// /} package=${package// /}
  [ -n "${wanted[$purpose]:-}" ] || continue
  [[ " ${missing[*]-} " == *" $package "* ]] && continue
  eval "$check" >/dev/null 2>&1 || missing+=("$package")
done <<<"$rows"
bash "$here/apt-install.sh" ${missing[@]+"${missing[@]}"}
