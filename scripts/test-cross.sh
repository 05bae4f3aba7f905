#!/usr/bin/env bash
# Runs the Linux end-to-end tests of conversion, configuration, slots,
# replacement and the fault report against brax cross-built for arm64,
# armhf and i386: the amd64 test build drives each cross-built tree
# (BRAX_E2E_TARGET_TREE), and its outputs must be the bytes the amd64 brax
# gives.
#
# The tests start brax in every way a sysop does (./brax, by a link, by bare
# name from PATH, from a shell), so the kernel must run the executable
# itself. The ARM ones run under Debian's qemu-user: where binfmt_misc
# already hands them to qemu (a Debian machine with qemu-user-static and
# systemd-binfmt) that is used; otherwise the tests run in a user and mount
# namespace of their own with a private binfmt_misc (Linux 6.7 and later),
# which changes nothing for the rest of the machine. User and group IDs map
# one to one, so root stays root there (for a file's owner); what needs root
# of the whole machine (chattr) skips. An amd64 kernel runs i386 programs
# itself, before any binfmt_misc entry is asked, so the i386 tree runs on
# the processor. Each test build takes its loader and libraries from the
# cross compiler's /usr/TRIPLET by their full paths (the packaged brax is
# linked as usual): qemu's own way, a prefix (-L, QEMU_LD_PREFIX), would
# also turn the program's "/" into that folder.
#
# i386-pentium3 runs the i386 tree once more under qemu, on a Pentium III,
# which has no SSE2 (nor has an Athlon XP): the paths a 32-bit x86 takes
# where it is asked for and missing. A private binfmt_misc is asked before
# the kernel runs an i386 executable itself.
#
# Usage: scripts/test-cross.sh [ARCH...]
#   (default: arm64 armhf i386 i386-pentium3)
# The amd64 test build is BRAX_LINUX_BUILD_DIR (default build), the cross
# trees build-cross-ARCH.
set -euo pipefail
cd "$(dirname "$0")/.."
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(arm64 armhf i386 i386-pentium3)
linux_dir=${BRAX_LINUX_BUILD_DIR:-build}
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))

# What runs: the conversion, BRAX.CFG and its settings, the slots, lists
# replaced whole, links, and the fault report. Left out: what preloads an
# amd64 library into brax (the sweep, the crash check, the failed renames,
# a list saved meanwhile, a stop while the private file is written, a run
# killed or held at a chosen write); what
# qemu-user cannot show: a started-by path checked against /proc/self/exe
# (qemu answers its readlink for the guest, but a stat of it reaches the
# host's, qemu itself, so brax falls back to the executable's folder), and a
# list mounted over (qemu 7.2's statx passes no mount id); the terminal,
# stop and concurrency tests (timing under emulation); the installed tree
# (the cross tree is not installed). The chattr marks of the folders that
# keep their entries need root of the whole machine, which the ARM runs'
# namespace has not.
# A round on a chosen processor leaves out the fault report too, which the
# round on the processor itself shows: qemu's x87 raises no floating-point
# traps, and qemu says on standard error that a signal ended its program.
left_out='-Replacement.AFailedPutInPlace*:Replacement.AListSavedMeanwhile*:Replacement.APrivateFileGoes*'
left_out+=':Replacement.AListMountedOver*:Replacement.AKilledRunOnAnotherUsersList*'
left_out+=':Replacement.TheListsOwnerGetsTheNewList*:Replacement.FoldersAndListsThatKeepTheirEntries*'
suites='RunTest.*:Replacement.*:ProblemStream.*:Links.*:BraxEnd.*'
filter="$suites:FaultTable.*:FaultReport.*$left_out"
filter_on_cpu="$suites$left_out"

# ARCH-CPU: the tree of ARCH under qemu, on that processor.
declare -A toolchain=([arm64]=linux-aarch64 [armhf]=linux-armhf [i386]=linux-i686)
declare -A triplet=([arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf [i386]=i686-linux-gnu)
declare -A qemu=([arm64]=aarch64 [armhf]=arm [i386]=i386)
declare -A loader=([arm64]=ld-linux-aarch64.so.1 [armhf]=ld-linux-armhf.so.3 [i386]=ld-linux.so.2)
# ELF headers as qemu's binfmt set-up matches them.
declare -A magic=(
  [arm64]='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00'
  [armhf]='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x28\x00'
  [i386]='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00')
declare -A mask=(
  [arm64]='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  [armhf]='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  [i386]='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff')

bash scripts/install-deps.sh test linux-cross
cmake -S . -B "$linux_dir" -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON >/dev/null
cmake --build "$linux_dir" -j "$jobs" --target brax_e2e_tests

# Runs the e2e tests in a user and mount namespace whose binfmt_misc hands
# the architecture's executables to qemu. unshare makes the namespaces;
# from outside, this shell maps every ID to itself, then lets it go on.
in_private_binfmt() {
  local arch=$1
  shift
  local gate
  gate=$(mktemp -u)
  mkfifo "$gate"
  local register=":brax-${qemu[$arch]}:M::${magic[$arch]}:${mask[$arch]}:/usr/bin/qemu-${qemu[$arch]}-static:PF"
  unshare --user --mount --propagation private -- bash -c '
    read -r _ <"$1" || exit 1
    if ! mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc; then
      echo "test-cross.sh: no binfmt_misc of its own here (Linux 6.7 or later), and none runs the program" >&2
      exit 1
    fi
    printf "%s" "$2" >/proc/sys/fs/binfmt_misc/register || exit 1
    shift 2
    exec "$@"' bash "$gate" "$register" "$@" &
  local pid=$!
  until [ "$(readlink "/proc/$pid/ns/user")" != "$(readlink /proc/self/ns/user)" ]; do sleep 0.01; done
  echo "0 0 4294967295" >"/proc/$pid/uid_map"
  echo "0 0 4294967295" >"/proc/$pid/gid_map"
  echo go >"$gate"
  rm -f "$gate"
  local status=0
  wait "$pid" || status=$?
  return "$status"
}

failed=()
for target in "${arches[@]}"; do
  arch=${target%%-*}
  cpu=${target#"$arch"}
  cpu=${cpu#-}
  [ -n "${toolchain[$arch]:-}" ] || { echo "test-cross.sh: no cross-build for '$target'" >&2; exit 2; }
  tree=$PWD/build-cross-$arch
  libs=/usr/${triplet[$arch]}/lib
  cmake -S . -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/${toolchain[$arch]}.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBRAX_WERROR=ON -DBRAX_TESTS=ON -DBRAX_BENCH=OFF \
    "-DCMAKE_EXE_LINKER_FLAGS=-Wl,--dynamic-linker=$libs/${loader[$arch]} -Wl,--disable-new-dtags,-rpath,$libs" >/dev/null
  cmake --build "$tree" -j "$jobs" --target brax fault_probe
  tests=(env BRAX_E2E_TARGET_TREE="$tree" "$PWD/$linux_dir/tests/brax_e2e_tests")
  echo "test-cross.sh: $target"
  if [ -n "$cpu" ]; then
    # qemu takes the processor from the environment, which every brax the
    # tests start inherits.
    in_private_binfmt "$arch" env QEMU_CPU="$cpu" "${tests[@]}" --gtest_filter="$filter_on_cpu" || failed+=("$target")
  elif "$tree/brax" --version >/dev/null 2>&1; then
    "${tests[@]}" --gtest_filter="$filter" || failed+=("$target")
  else
    in_private_binfmt "$arch" "${tests[@]}" --gtest_filter="$filter" || failed+=("$target")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "test-cross.sh: failed on ${failed[*]}" >&2
  exit 1
fi
echo "test-cross.sh: ${arches[*]} passed"
