#!/usr/bin/env bash
# Installs what the Linux tests need, only when something is missing: the
# build tools, GoogleTest, tmux (the terminal tests), setsid, addr2line (the
# fault report test), mandoc (the manual page check), acl (access lists),
# tzdata (the time zones) and ifcico (its nodelist indexer and lookup read
# brax's lists).
# Run as root.
set -euo pipefail
bash "$(dirname "$0")/install-build-deps.sh"
missing=()
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
command -v tmux >/dev/null || missing+=(tmux)
command -v setsid >/dev/null || missing+=(util-linux)
command -v addr2line >/dev/null || missing+=(binutils)
command -v mandoc >/dev/null || missing+=(mandoc)
# The tests of lists replaced whole set an access list on the old list.
command -v setfacl >/dev/null || missing+=(acl)
[ -x /usr/lib/ifmail/ifindex ] && [ -x /usr/lib/ifmail/nlookup ] || missing+=(ifcico)
# A test reads local times in Europe/Berlin; minimal images have no zones.
[ -f /usr/share/zoneinfo/Europe/Berlin ] || missing+=(tzdata)
bash "$(dirname "$0")/apt-install.sh" ${missing[@]+"${missing[@]}"}
