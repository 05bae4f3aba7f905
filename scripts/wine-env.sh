# Wine for running the cross-built Windows programs; meant to be sourced:
#
#   source scripts/wine-env.sh BUILD_DIR   # prefix in BUILD_DIR/wine-prefix
#   ctest --test-dir BUILD_DIR ...          # or: "$BRAX_WINE" prog.exe
#   brax_wine_stop
#
# Exports WINEPREFIX, WINEARCH, WINEDEBUG, WINEDLLOVERRIDES and WINESERVER,
# creates the prefix on first use and starts one persistent wineserver, so
# each program started afterwards does not pay for the server's start-up.
# Sets BRAX_WINE to the loader. Returns non-zero when Wine cannot be set up.
#
# A tree configured with the 32-bit toolchain (cmake/mingw-w64-i686.cmake)
# gets a 32-bit Windows (WINEARCH=win32) and the 32-bit loader, every other
# tree a 64-bit one; BRAX_WINE_ARCH=win32 or win64 chooses for a tree not
# configured yet. Debian installs the loaders with nothing on PATH:
# /usr/lib/wine/wine64 (package wine64) and /usr/lib/wine/wine (package
# wine32, of the i386 architecture); the 64-bit server
# /usr/lib/wine/wineserver64 serves either kind of prefix.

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
  WINEARCH=${BRAX_WINE_ARCH:-win64}
  if [ -z "${BRAX_WINE_ARCH:-}" ] &&
    grep -qs '^CMAKE_TOOLCHAIN_FILE:[A-Z]*=.*mingw-w64-i686' "$build_dir/CMakeCache.txt"; then
    WINEARCH=win32
  fi
  if [ "$WINEARCH" = win32 ]; then
    BRAX_WINE=$(brax_wine_find /usr/lib/wine/wine wine) || {
      echo "wine-env.sh: no 32-bit Wine loader found (Debian package wine32:i386)" >&2
      return 1
    }
  else
    BRAX_WINE=$(brax_wine_find /usr/lib/wine/wine64 wine64 wine) || {
      echo "wine-env.sh: no Wine loader found (Debian package wine64)" >&2
      return 1
    }
  fi
  WINESERVER=$(brax_wine_find /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver32 /usr/lib/wine/wineserver \
    wineserver64 wineserver) || {
    echo "wine-env.sh: no wineserver found (Debian package wine64)" >&2
    return 1
  }
  mkdir -p "$build_dir" || return 1
  WINEPREFIX=$(cd "$build_dir" && pwd)/wine-prefix
  # No Mono or Gecko installers at prefix creation, and no desktop menu
  # entries.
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
    # Creates the prefix.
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
