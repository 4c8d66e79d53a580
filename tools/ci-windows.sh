#!/usr/bin/env bash
# The Windows job: cross-builds zark.exe with mingw-w64 (the "windows" preset),
# checks that it needs no DLL beside the system's, and runs the whole
# end-to-end suite against it under Wine. Fails on any failed test, and when
# the tests of what only Windows has are skipped.
#
#   bash tools/ci-windows.sh
#
# It installs what is missing (cmake, g++, GoogleTest for the native test
# program; the cross compiler and Wine through .ci/wine-setup.sh), creates the
# Wine prefix once and keeps one persistent wineserver for the whole suite, so
# that each run of zark.exe costs a fraction of a second. The test program
# itself is native, built in build/ci-windows-e2e; ZARK_LAUNCHER makes it start
# "wine64 zark.exe" in place of the native zark. Headless: no display, no
# standard input, a time limit on every step that could wait. A wineserver
# that this script started is ended when it exits, so that nothing it left
# running holds the job's output open.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
native="$root/build/ci-windows-e2e"
exe="$root/build/windows/src/zark.exe"
exec </dev/null
unset DISPLAY WAYLAND_DISPLAY

step() { echo "== windows: $*"; }

step "packages"
bash tools/install-deps.sh
. .ci/wine-setup.sh

stop_server() {
  if [[ ${ZARK_WINE_SERVER_STARTED:-0} == 1 ]]; then
    timeout 30 wineserver -k >/dev/null 2>&1 || true
  fi
}
trap stop_server EXIT

step "cross-build zark.exe"
cmake --preset windows >/dev/null
cmake --build --preset windows -j2

# Only the system's own DLLs may be named: the C++ and GCC run-times and the
# thread library must be linked in.
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "zark.exe imports: $(echo $dlls)"
foreign=$(grep -viE '^(kernel32|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|advapi32|user32|ntdll)\.dll$' <<<"$dlls" || true)
if [[ -n $foreign ]]; then
  echo "zark.exe needs DLLs that Windows does not have: $(echo $foreign)" >&2
  exit 1
fi

step "native end-to-end test program"
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j2 --target e2e_tests

step "end-to-end suite under Wine"
export ZARK_LAUNCHER="$ZARK_WINE $exe"
log="$native/wine-e2e.log"
status=0
timeout 1800 ctest --test-dir "$native" -R '^e2e\.' -j2 --output-on-failure 2>&1 | tee "$log" || status=$?
bash "$root/tools/skipped-tests.sh" "$native"
# A few host-side checks skip themselves under Wine (file modes, signals,
# address-space limits); the tests of what only Windows has must run.
if ((status == 0)) && grep -E '^[[:space:]]*[0-9]+ - e2e\.Windows\..*\(Skipped\)' "$log"; then
  echo "windows: the Windows tests were skipped under Wine" >&2
  status=1
fi
if ((status == 0)) && ! grep -q '^100% tests passed' "$log"; then
  echo "windows: ctest did not report every test passed" >&2
  status=1
fi
exit "$status"
