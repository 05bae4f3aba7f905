#!/usr/bin/env bash
# Builds the packages (package.sh checks the .deb with lintian, pedantic
# hardening tags included) and tries the .deb as a sysop would: installs it
# with apt, checks the conffile /etc/brax/BRAX.CFG and verifies the systemd
# units where systemd-analyze is present, gives a system folder (reached
# through a linked folder) a link to the installed brax and the shipped
# example, runs it there, checks the 4D list and the log, runs it by its
# bare name on /etc/brax/BRAX.CFG, and purges the package again. With the
# Windows build trees it also checks the two .zips, each BRAX.EXE's imports
# against Windows XP SP3 included (by the Linux test build,
# BRAX_LINUX_BUILD_DIR, default build). Run as root on a machine whose brax
# may be replaced.
#
# Usage: scripts/test-package.sh [LINUX_BUILD_DIR [WINDOWS_BUILD_DIR [WINDOWS32_BUILD_DIR]]]
# (WINDOWS32_BUILD_DIR defaults to WINDOWS_BUILD_DIR with 32 appended)
# (an existing tree, such as the test build, is packaged without a rebuild)
set -euo pipefail
cd "$(dirname "$0")/.."
export BRAX_PACKAGE_BUILD_DIR=${1:-build-package}
fail() {
  echo "test-package.sh: $*" >&2
  exit 1
}

rm -rf packages
bash scripts/package.sh linux
deb=$(ls packages/brax_*.deb)

if dpkg -s brax >/dev/null 2>&1; then fail "a brax package is installed already; not replacing it"; fi
scratch=$(mktemp -d)
cleanup() {
  dpkg -P brax >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# As the README says: apt installs a local file given with a path.
DEBIAN_FRONTEND=noninteractive apt-get install -y "./$deb"
for file in /usr/bin/brax /usr/share/man/man1/brax.1.gz /usr/share/doc/brax/copyright /etc/brax/BRAX.CFG \
  /usr/share/doc/brax/examples/brax@.service /usr/share/doc/brax/examples/brax.logrotate; do
  [ -f "$file" ] || fail "$file is not installed"
done
mandoc -T lint -W warning /usr/share/man/man1/brax.1.gz || fail "the installed manual page has warnings"
dpkg-query --control-show brax conffiles | grep -qx /etc/brax/BRAX.CFG || fail "/etc/brax/BRAX.CFG is no conffile"
if grep -Eq '^[A-Za-z]' /etc/brax/BRAX.CFG; then fail "/etc/brax/BRAX.CFG holds a setting that is not commented out"; fi
dpkg-query -W -f '${Section}\n' brax | grep -qx net || fail "the package's section is not net"

# The recommended set-up gives one crontab line, the same in the README, the
# manual page and the installed example.
readme_line=$(grep -m1 -E '^    30 3 \* \* \*  cd /srv/fido && brax' README.md | sed 's/^    //')
man_line=$(zcat /usr/share/man/man1/brax.1.gz | grep -m1 -E '^30 3 ')
example_line=$(grep -v '^#' /usr/share/doc/brax/examples/brax.crontab | grep -m1 .)
[ -n "$readme_line" ] || fail "the README gives no crontab line for the recommended set-up"
[ "$readme_line" = "$man_line" ] || fail "the manual page's crontab line differs from the README's: $man_line"
[ "$readme_line" = "$example_line" ] || fail "brax.crontab differs from the README's line: $example_line"

# The units as the README has a sysop install them: brax.service and
# brax.timer for the recommended set-up as they are (nothing in /srv/fido
# needed), the templates for a system in /srv/fido with its link.
if command -v systemd-analyze >/dev/null; then
  units=$scratch/units
  mkdir -p "$units"
  cp /usr/share/doc/brax/examples/brax.service /usr/share/doc/brax/examples/brax.timer \
    /usr/share/doc/brax/examples/brax@.service /usr/share/doc/brax/examples/brax@.timer "$units/"
  ln -s brax@.service "$units/brax@srv-fido.service"
  ln -s brax@.timer "$units/brax@srv-fido.timer"
  (cd "$units" && SYSTEMD_UNIT_PATH="$units:" systemd-analyze verify --man=no brax.service brax.timer) ||
    fail "systemd-analyze verify found faults in brax.service or brax.timer"
  # systemd-analyze wants the program of ExecStart to exist: the link the
  # README's recipe for several systems makes.
  made_srv_fido=
  if [ ! -e /srv/fido ]; then
    mkdir -p /srv/fido && ln -s /usr/bin/brax /srv/fido/brax && made_srv_fido=1
  fi
  (cd "$units" && SYSTEMD_UNIT_PATH="$units:" systemd-analyze verify --man=no brax@srv-fido.service \
    brax@srv-fido.timer) || fail "systemd-analyze verify found faults in the templates"
  [ -z "$made_srv_fido" ] || rm -rf /srv/fido
else
  echo "test-package.sh: no systemd-analyze here; the units are not verified"
fi

# /srv/fido as a sysop would set it up, reached through a linked folder.
mkdir "$scratch/srv-fido"
ln -s srv-fido "$scratch/fido"
cp examples/BRAX.CFG examples/pnt24.360 "$scratch/srv-fido/"
ln -s /usr/bin/brax "$scratch/fido/brax"
cd "$scratch/fido"
./brax > first.txt || fail "brax ended with status $?"
cmp pnt24_4d.txt "$OLDPWD/tests/package/pnt24_4d.txt" || fail "the 4D list differs from the expected one"
grep -q 'BRAX Datei #1 PNT24.360 zu 100.0% bearbeitet.'$'\r''$' brax.log || fail "no Converted entry in the log"
grep -q '  > Programm beendet.' first.txt || fail "no end message"
# Started again by its full path: converted before, the list keeps its time.
"$scratch/fido/brax" > second.txt || fail "the second run ended with status $?"
grep -q '  \* Datei #1 PNT24.360 war bereits bearbeitet.' second.txt || fail "the second run converted again"
# By bare name /usr/bin holds no BRAX.CFG: the shipped /etc/brax/BRAX.CFG is
# read, and with every setting commented out nothing is converted.
rm pnt24_4d.txt
brax > bare.txt || fail "the run by bare name ended with status $?"
grep -q '  > lese Konfiguration \[' bare.txt || fail "the bare name read no configuration"
[ ! -e pnt24_4d.txt ] || fail "the shipped /etc/brax/BRAX.CFG converted a list"
# The sysop's own /etc/brax/BRAX.CFG converts, and dpkg keeps it.
sed -E 's/^;((NODELIST3D|NODELIST4D|ZONE|COMMENTS)_1 )/\1/' /etc/brax/BRAX.CFG >/etc/brax/BRAX.CFG.new
mv /etc/brax/BRAX.CFG.new /etc/brax/BRAX.CFG
brax > etc.txt || fail "the run on /etc/brax/BRAX.CFG ended with status $?"
cmp pnt24_4d.txt "$OLDPWD/tests/package/pnt24_4d.txt" || fail "the run on /etc/brax/BRAX.CFG gave another 4D list"
cd "$OLDPWD"

dpkg -r brax
[ ! -e /usr/bin/brax ] || fail "/usr/bin/brax is left after dpkg -r"
grep -q '^NODELIST3D_1 ' /etc/brax/BRAX.CFG || fail "dpkg -r did not keep the edited /etc/brax/BRAX.CFG"
dpkg -P brax
[ ! -e /etc/brax/BRAX.CFG ] || fail "/etc/brax/BRAX.CFG is left after dpkg -P"
echo "test-package.sh: $deb installed, run through a link and by its bare name, removed and purged"

# The .zips from the Windows builds: BRAX.EXE of its width, and BRAX.CFG,
# README.TXT and LICENSE.TXT with CR LF; the same files in both.
if [ -n "${2:-}" ]; then
  BRAX_PACKAGE_WINDOWS_BUILD_DIR=$2 BRAX_PACKAGE_WINDOWS32_BUILD_DIR=${3:-${2}32} bash scripts/package.sh windows
  listing=
  wine_tests=${BRAX_LINUX_BUILD_DIR:-build}/tests/brax_wine_tests
  for width in win64 win32; do
    zip=$(ls packages/brax-*-$width.zip)
    rm -rf "$scratch/zip" && mkdir "$scratch/zip"
    (cd "$scratch/zip" && unzip -q "$OLDPWD/$zip")
    top=$(ls -d "$scratch"/zip/brax-*-$width)
    [ -f "$top/BRAX.EXE" ] || fail "$zip holds no BRAX.EXE"
    # The machine field of the PE header: x86-64 (8664) or i386 (014c).
    header=$(od -An -t u4 -j 60 -N 4 "$top/BRAX.EXE" | tr -d ' ')
    machine=$(od -An -t x2 -j $((header + 4)) -N 2 "$top/BRAX.EXE" | tr -d ' ')
    case $width:$machine in
      win64:8664 | win32:014c) ;;
      *) fail "BRAX.EXE of $zip is built for the machine $machine" ;;
    esac
    for text in BRAX.CFG README.TXT LICENSE.TXT; do
      [ -s "$top/$text" ] || fail "$zip holds no $text"
      if grep -q $'[^\r]$' "$top/$text" || grep -q $'^$' "$top/$text"; then fail "$text has lines not ended by CR LF"; fi
    done
    # The shipped exe's PE header and import table, by the tests' own check
    # of what Windows XP SP3 has, when the Linux test build is at hand.
    if [ -x "$wine_tests" ]; then
      rm -rf "$scratch/exe" && mkdir "$scratch/exe"
      cp "$top/BRAX.EXE" "$scratch/exe/brax.exe"
      if ! BRAX_WINDOWS_BUILD_DIR="$scratch/exe" "$wine_tests" --gtest_filter='WindowsExecutable.*' \
        >"$scratch/pe.log" 2>&1 || ! grep -q '^\[  PASSED  \] 1 test' "$scratch/pe.log"; then
        cat "$scratch/pe.log" >&2
        fail "BRAX.EXE of $zip needs more than Windows XP SP3 has"
      fi
      echo "test-package.sh: BRAX.EXE of $zip needs nothing newer than Windows XP SP3"
    else
      echo "test-package.sh: no $wine_tests (the Linux test build), so the Windows XP check of $zip's BRAX.EXE is not run"
    fi
    files=$(cd "$top" && find . | sort)
    [ -z "$listing" ] || [ "$files" = "$listing" ] || fail "$zip holds other files than the win64 .zip: $files"
    listing=$files
    echo "test-package.sh: $zip holds BRAX.EXE for its width, and BRAX.CFG, README.TXT and LICENSE.TXT with CR LF"
  done
fi
