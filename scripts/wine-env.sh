# Wine for running the cross-built Windows programs; meant to be sourced:
#
#   source scripts/wine-env.sh BUILD_DIR   # prefix in BUILD_DIR/wine-prefix
#   ctest --test-dir BUILD_DIR ...          # or: "$BRAX_WINE" prog.exe
#   brax_wine_stop
#
# Exports WINEPREFIX, WINEARCH, WINEDEBUG, WINEDLLOVERRIDES and WINESERVER,
# creates the prefix on first use and starts one persistent wineserver, so
# each program started afterwards does not pay for the server's start-up.
# Sets BRAX_WINE to the loader. Debian's wine64 package installs it as
# /usr/lib/wine/wine64 and the server as /usr/lib/wine/wineserver64, with
# nothing on PATH. Returns non-zero when Wine cannot be set up.

brax_wine_find() {
  local candidate
  for candidate in "$@"; do
    case $candidate in
      /*) if [ -x "$candidate" ]; then echo "$candidate"; return 0; fi ;;
      *) if command -v "$candidate" 2>/dev/null; then return 0; fi ;;
    esac
  done
  return 1
}

# Ends every Wine process of this prefix and the server, and waits for them.
brax_wine_stop() {
  "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
  "$WINESERVER" -w </dev/null >/dev/null 2>&1 || true
}

brax_wine_start() {
  local build_dir=${1:?usage: source scripts/wine-env.sh BUILD_DIR}
  BRAX_WINE=$(brax_wine_find /usr/lib/wine/wine64 wine64 wine) || {
    echo "wine-env.sh: no Wine loader found (Debian package wine64)" >&2
    return 1
  }
  WINESERVER=$(brax_wine_find /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver wineserver64 wineserver) || {
    echo "wine-env.sh: no wineserver found (Debian package wine64)" >&2
    return 1
  }
  mkdir -p "$build_dir" || return 1
  WINEPREFIX=$(cd "$build_dir" && pwd)/wine-prefix
  # 64-bit only: no wine32; no Mono or Gecko installers at prefix creation,
  # and no desktop menu entries.
  WINEARCH=win64
  WINEDEBUG=-all
  WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
  export BRAX_WINE WINESERVER WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES

  # The server needs the prefix folder; Wine fills an empty one on first use.
  mkdir -p "$WINEPREFIX" || return 1
  # The server stays up until brax_wine_stop. If one is already running for
  # this prefix (an earlier source without a stop), that one is used. Its
  # standard streams must not be the caller's: a pipe it held open would never
  # reach its end.
  if ! "$WINESERVER" -p </dev/null >/dev/null 2>&1; then
    echo "wine-env.sh: using the wineserver already running for $WINEPREFIX" >&2
  fi
  # The first program of a server session starts Wine's background services
  # (winedevice.exe), which live as long as the server and inherit that
  # program's standard error. Started here, they hold /dev/null; started by a
  # test whose output goes to a pipe (ctest, gtest_discover_tests), they would
  # hold that pipe open and its reader would wait until the server ends.
  if [ ! -f "$WINEPREFIX/.update-timestamp" ]; then
    # Creates the prefix. It mentions the missing 32-bit rundll32, which is
    # not needed.
    "$BRAX_WINE" wineboot -i </dev/null >/dev/null 2>&1 || {
      echo "wine-env.sh: creating the Wine prefix $WINEPREFIX failed" >&2
      return 1
    }
  else
    "$BRAX_WINE" wineboot </dev/null >/dev/null 2>&1 || {
      echo "wine-env.sh: starting Wine in $WINEPREFIX failed" >&2
      return 1
    }
  fi
}

brax_wine_start "$@"
