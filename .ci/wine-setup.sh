#!/usr/bin/env bash
# Prepares this machine to cross-build zark.exe and run it under wine:
#   1. installs the mingw-w64 cross compiler and wine (only what is missing);
#   2. creates a wine prefix without any window or dialog;
#   3. starts a persistent wineserver for that prefix, so that each later run
#      of an .exe starts in a fraction of a second instead of several.
# Safe to run again: every step is skipped when already done.
#
# Run it:     bash .ci/wine-setup.sh
# or source it to keep WINEPREFIX, WINEDEBUG, WINEDLLOVERRIDES and ZARK_WINE
# in the calling shell:   . .ci/wine-setup.sh
# When sourced, ZARK_WINE_SERVER_STARTED is 1 if this call started the
# persistent server (the caller may end it with "wineserver -k"), else 0.
# Every step that could wait has a time limit: nothing here can hang.
# The prefix is $WINEPREFIX when set, else $HOME/.wine-zark. Later runs must
# use the same prefix, e.g.  WINEPREFIX=... WINEDEBUG=-all "$ZARK_WINE" zark.exe

zark_wine_setup() {
  local packages=(g++-mingw-w64-x86-64-posix wine wine64)
  local missing=()
  local p
  for p in "${packages[@]}"; do
    [[ $(dpkg-query -W -f='${Status}' "$p" 2>/dev/null) == *"install ok installed"* ]] ||
      missing+=("$p")
  done
  if ((${#missing[@]} > 0)); then
    echo "wine-setup: installing ${missing[*]}"
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    timeout 600 "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null || return 1
    timeout 1200 "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
      "${missing[@]}" </dev/null || return 1
  fi

  export WINEPREFIX="${WINEPREFIX:-${HOME:-/tmp}/.wine-zark}"
  export WINEDEBUG=-all
  # No Mono or Gecko: their install dialogs would wait for a click forever.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # The 64-bit loader; Debian keeps it out of PATH.
  if [[ -x /usr/lib/wine/wine64 ]]; then
    export ZARK_WINE=/usr/lib/wine/wine64
  else
    ZARK_WINE=$(command -v wine64 || command -v wine)
    export ZARK_WINE
  fi

  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "wine-setup: creating the wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # DISPLAY empty: wine must not open a window. Its complaint about the
    # missing 32-bit part (syswow64) is harmless for 64-bit programs.
    DISPLAY='' timeout 300 wineboot --init >/dev/null 2>&1 </dev/null || true
    # The registry files are written when the server that wineboot started
    # ends, a few seconds after wineboot itself.
    DISPLAY='' timeout 120 wineserver -w </dev/null || true
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
      echo "wine-setup: wineboot did not create $WINEPREFIX" >&2
      return 1
    fi
  fi

  ZARK_WINE_SERVER_STARTED=0
  if zark_persistent_server_running; then
    echo "wine-setup: persistent wineserver already running for $WINEPREFIX"
  else
    # A short-lived server (from wineboot or an earlier run) holds the prefix
    # until its programs end; the persistent one can start only after it.
    DISPLAY='' timeout 120 wineserver -w </dev/null || true
    # Its output goes nowhere: a server left holding a pipe would keep the
    # caller (a CI log, a pipeline) waiting for an end that never comes.
    if ! DISPLAY='' timeout 60 wineserver -p >/dev/null 2>&1 </dev/null; then
      zark_persistent_server_running || {
        echo "wine-setup: could not start a persistent wineserver" >&2
        return 1
      }
    fi
    ZARK_WINE_SERVER_STARTED=1
    echo "wine-setup: persistent wineserver started for $WINEPREFIX"
  fi
  echo "wine-setup: run programs with WINEPREFIX=$WINEPREFIX WINEDEBUG=-all $ZARK_WINE prog.exe"
}

# True when a wineserver started with -p (no delay) serves $WINEPREFIX. The
# server inherits WINEPREFIX from whoever started it.
zark_persistent_server_running() {
  local pid environ args
  for pid in $(pgrep -x wineserver64; pgrep -x wineserver); do
    environ=$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ") || continue
    grep -qxF "WINEPREFIX=$WINEPREFIX" <<<"$environ" || continue
    args=$(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline") || continue
    [[ " $args" == *" -p "* ]] && return 0
  done
  return 1
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  set -euo pipefail
  zark_wine_setup
else
  zark_wine_setup
fi
