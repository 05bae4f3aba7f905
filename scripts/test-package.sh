#!/usr/bin/env bash
# Builds the packages and tries the .deb as a sysop would: installs it with
# dpkg, gives a system folder (reached through a linked folder) a link to the
# installed brax and the shipped example, runs it there, checks the 4D list
# and the log, and removes the package again. With a Windows build tree it
# also checks the .zip. Run as root on a machine whose brax may be replaced.
#
# Usage: scripts/test-package.sh [LINUX_BUILD_DIR [WINDOWS_BUILD_DIR]]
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
  dpkg -r brax >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT
dpkg -i "$deb"
for file in /usr/bin/brax /usr/share/man/man1/brax.1.gz /usr/share/doc/brax/copyright; do
  [ -f "$file" ] || fail "$file is not installed"
done
mandoc -T lint -W warning /usr/share/man/man1/brax.1.gz || fail "the installed manual page has warnings"

# /srv/fido as a sysop would set it up, reached through a linked folder.
mkdir "$scratch/srv-fido"
ln -s srv-fido "$scratch/fido"
cp examples/BRAX.CFG examples/pnt24.360 "$scratch/srv-fido/"
ln -s /usr/bin/brax "$scratch/fido/brax"
cd "$scratch/fido"
./brax > first.txt || fail "brax ended with status $?"
cmp PNT24_4D.TXT "$OLDPWD/tests/package/pnt24_4d.txt" || fail "the 4D list differs from the expected one"
grep -q 'BRAX Datei #1 PNT24.360 zu 100.0% bearbeitet.'$'\r''$' BRAX.LOG || fail "no Converted entry in the log"
grep -q '  > Programm beendet.' first.txt || fail "no end message"
# Started again by its full path: converted before, the list keeps its time.
"$scratch/fido/brax" > second.txt || fail "the second run ended with status $?"
grep -q '  \* Datei #1 PNT24.360 war bereits bearbeitet.' second.txt || fail "the second run converted again"
# By bare name it is /usr/bin's brax, whose folder holds no BRAX.CFG.
brax > bare.txt || fail "the run by bare name ended with status $?"
grep -q 'Konfigurationsdatei BRAX.CFG nicht gefunden.' bare.txt || fail "the bare name found a configuration"
cd "$OLDPWD"

dpkg -r brax
[ ! -e /usr/bin/brax ] || fail "/usr/bin/brax is left after dpkg -r"
echo "test-package.sh: $deb installed, run through a link and removed"

# The .zip from the Windows build: BRAX.EXE, BRAX.CFG and README.TXT with CR LF.
if [ -n "${2:-}" ]; then
  BRAX_PACKAGE_WINDOWS_BUILD_DIR=$2 bash scripts/package.sh windows
  zip=$(ls packages/brax-*-win64.zip)
  rm -rf "$scratch/zip" && mkdir "$scratch/zip"
  (cd "$scratch/zip" && unzip -q "$OLDPWD/$zip")
  top=$(ls -d "$scratch"/zip/brax-*-win64)
  [ -f "$top/BRAX.EXE" ] || fail "the .zip holds no BRAX.EXE"
  for text in BRAX.CFG README.TXT; do
    [ -s "$top/$text" ] || fail "the .zip holds no $text"
    if grep -q $'[^\r]$' "$top/$text" || grep -q $'^$' "$top/$text"; then fail "$text has lines not ended by CR LF"; fi
  done
  echo "test-package.sh: $zip holds BRAX.EXE, BRAX.CFG and README.TXT with CR LF"
fi
