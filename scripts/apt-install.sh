#!/usr/bin/env bash
# Installs the named Debian packages with apt-get, without recommended
# extras. Called by install-deps.sh with what it found missing; nothing to
# do without names. Another apt or dpkg run (an
# unattended upgrade, a second set-up command) holds the package lock for a
# while: this waits for it, up to 10 minutes, instead of failing at once.
# Needs root; runs apt-get through sudo when started as another user.
set -euo pipefail
[ $# -gt 0 ] || exit 0
wait_seconds=600
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "apt-install.sh: installing $* needs root (or sudo)" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$wait_seconds")

# A package of another architecture (wine32:i386) needs that architecture
# known to dpkg before apt-get update fetches its lists.
for package in "$@"; do
  case $package in
    *:*)
      arch=${package##*:}
      if [ "$arch" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        "${as_root[@]}" dpkg --add-architecture "$arch"
      fi
      ;;
  esac
done

# apt-get update takes the lists lock, which DPkg::Lock::Timeout does not
# cover in every apt version: it is tried again while another run holds it.
messages=$(mktemp)
trap 'rm -f "$messages"' EXIT
waited=0
until "${apt[@]}" update 2>"$messages"; do
  cat "$messages" >&2
  if [ "$waited" -ge "$wait_seconds" ] || ! grep -q 'Could not get lock' "$messages"; then
    echo "apt-install.sh: apt-get update failed" >&2
    exit 1
  fi
  echo "apt-install.sh: another apt run holds the lock; waiting" >&2
  sleep 5
  waited=$((waited + 5))
done
cat "$messages" >&2
"${apt[@]}" install -y --no-install-recommends "$@"
