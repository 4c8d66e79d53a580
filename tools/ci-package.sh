#!/usr/bin/env bash
# The package job: builds the Debian package and the Windows zip as the README
# says (cpack --preset deb, cpack --preset windows), checks them, and runs
# what they hold as a user would:
#   - cmake --install puts bin/zark, the manual page and the doc folder in place;
#   - the .deb has its control fields and no lintian error; unpacked into a
#     scratch root (dpkg -x), its zark tells the version, its manual page
#     renders without a warning, and the example model copied from its doc
#     folder and run as the manual page says gives the expected outputs;
#   - the zip holds zark.exe, README.txt and CHANGELOG.txt (CR LF, ASCII),
#     run-example.cmd and the example; unzipped, zark.exe --version answers
#     under Wine and run-example.cmd gives the expected outputs.
#
#   bash tools/ci-package.sh
#
# It installs what is missing (the build's packages, lintian and the manual
# page tools; the cross compiler and Wine through .ci/wine-setup.sh). Every
# step that could wait has a time limit; a wineserver that this script
# started is ended when it exits.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
packages="$root/build/packages"
exec </dev/null
unset DISPLAY WAYLAND_DISPLAY

step() { echo "== package: $*"; }
fail() {
  echo "package: $*" >&2
  exit 1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/zark-package.XXXXXX")
stop_server() {
  if [[ ${ZARK_WINE_SERVER_STARTED:-0} == 1 ]]; then
    timeout 30 wineserver -k >/dev/null 2>&1 || true
  fi
}
trap 'stop_server; rm -rf "$scratch"' EXIT

# Compares the outputs of a run of the example truss in $1 with the expected
# ones in $2: the files byte for byte, the listing with its dates and times
# masked as in expected/truss.lst.
compare_example() {
  local run=$1 expected=$2 f
  for f in 1.unf 2.unf COMKOR.DAT kor32.pst; do
    cmp "$run/$f" "$expected/$f" || fail "the example's $f differs from the expected one"
  done
  sed -E -e 's/Date: [0-9]{2}-[0-9]{2}-[0-9]{4}/Date: DD-MM-YYYY/' \
    -e 's/Time: [0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{2}/Time: hh:mm:ss.cc/' \
    -e 's/(Execution Time :) +[0-9]\.[0-9]{2}/\1      #.##/' "$run/truss.lst" |
    cmp - "$expected/truss.lst" || fail "the example's truss.lst differs from the expected one"
  echo "example outputs equal $expected"
}

step "packages"
bash tools/install-deps.sh
tools=()
for p in dpkg-dev lintian man-db groff-base unzip; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || tools+=("$p")
done
if ((${#tools[@]} > 0)); then
  echo "Installing: ${tools[*]}"
  export DEBIAN_FRONTEND=noninteractive
  timeout 600 apt-get update -qq
  timeout 1200 apt-get install -y -qq --no-install-recommends "${tools[@]}"
fi

step "native build"
cmake --preset release >/dev/null
cmake --build --preset release -j2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no version in the build: '$version'"
echo "version $version"

step "cmake --install"
prefix="$scratch/prefix"
cmake --install build/release --prefix "$prefix" >/dev/null
for f in bin/zark share/man/man1/zark.1 share/doc/zark/README.md share/doc/zark/CHANGELOG.md \
  share/doc/zark/examples/truss/truss.inc share/doc/zark/examples/truss/expected/1.unf; do
  [[ -f $prefix/$f ]] || fail "cmake --install did not install $f"
done
[[ -x $prefix/bin/zark ]] || fail "the installed zark is not executable"

step "Debian package"
rm -rf "$packages"
cpack --preset deb
deb="$packages/zark_${version}_amd64.deb"
[[ -f $deb ]] || fail "no $deb"
dpkg-deb --info "$deb"
control=$(dpkg-deb --field "$deb")
for field in "Package: zark" "Version: $version" "Architecture: amd64" "Section: science" \
  "Priority: optional"; do
  grep -qxF "$field" <<<"$control" || fail "the control file lacks '$field'"
done
grep -qE '^Maintainer: .+ <[^>]+>$' <<<"$control" || fail "no maintainer with an address"
grep -qE '^Depends: .*libc6 \(>= [0-9.]+\).*libstdc\+\+6' <<<"$control" ||
  fail "the dependencies were not computed from the binary"
dpkg-deb --contents "$deb"

step "lintian"
# Errors fail the job; warnings and notes are shown.
timeout 600 lintian --fail-on error --display-info "$deb"

step "the installed files (dpkg -x)"
installed="$scratch/root"
dpkg -x "$deb" "$installed"
zark="$installed/usr/bin/zark"
out=$("$zark" --version)
[[ $out == "zark $version (Linux "* ]] || fail "zark --version printed '$out'"
echo "$out"
for f in usr/share/man/man1/zark.1.gz usr/share/doc/zark/copyright usr/share/doc/zark/changelog.gz; do
  [[ -f $installed/$f ]] || fail "the package lacks /$f"
done
man_page="$installed/usr/share/man/man1/zark.1.gz"
warnings=$(zcat "$man_page" | groff -man -ww -z 2>&1)
[[ -z $warnings ]] || fail "the manual page renders with warnings: $warnings"
warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$man_page" 2>&1 >/dev/null)
[[ -z $warnings ]] || fail "man -l warns: $warnings"
MANWIDTH=80 man -l "$man_page" 2>/dev/null | grep -q "zark $version" || fail "the manual page lacks its version"

step "the example, run from the installed files as the manual page says"
cp -r "$installed/usr/share/doc/zark/examples/truss" "$scratch/truss"
(cd "$scratch/truss" && pwd >work_dir.dat && timeout 60 "$zark" truss.inc </dev/null >console.txt)
compare_example "$scratch/truss" "$installed/usr/share/doc/zark/examples/truss/expected"

step "Windows zip"
. .ci/wine-setup.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j2
cpack --preset windows
zip="$packages/zark-${version}-windows-x86_64.zip"
[[ -f $zip ]] || fail "no $zip"
unzip -q "$zip" -d "$scratch/windows"
folder="$scratch/windows/zark-${version}-windows-x86_64"
listing=$(cd "$folder" && find . -type f | sort)
expected_listing=$(printf '%s\n' ./CHANGELOG.txt ./README.txt ./examples/truss/COMKOR.DAT \
  ./examples/truss/expected/1.unf ./examples/truss/expected/2.unf ./examples/truss/expected/COMKOR.DAT \
  ./examples/truss/expected/console.txt ./examples/truss/expected/kor32.pst \
  ./examples/truss/expected/truss.lst ./examples/truss/nei.unf ./examples/truss/truss.inc \
  ./examples/truss/truss.lst ./examples/truss/x0.unf ./run-example.cmd ./zark.exe)
[[ $listing == "$expected_listing" ]] || fail "the zip holds:"$'\n'"$listing"
for f in README.txt CHANGELOG.txt run-example.cmd; do
  # Every line ends in CR LF, the last one too, and every byte is ASCII.
  lines=$(wc -l <"$folder/$f")
  crlf=$(LC_ALL=C grep -c $'\r$' "$folder/$f" || true)
  if ((lines == 0 || lines != crlf)) || [[ $(tail -c 1 "$folder/$f" | od -An -tx1) != " 0a" ]]; then
    fail "$f has a line that does not end in CR LF"
  fi
  if LC_ALL=C grep -q '[^[:print:][:space:]]' "$folder/$f"; then fail "$f is not plain ASCII"; fi
done

step "the unzipped zark.exe under Wine"
out=$(cd "$folder" && timeout 120 "$ZARK_WINE" ./zark.exe --version)
[[ $out == "zark $version (Windows x86_64)"$'\r' ]] || fail "zark.exe --version printed '$out'"
echo "$out"
(cd "$folder" && timeout 120 "$ZARK_WINE" cmd /c run-example.cmd >"$scratch/run-example.log") ||
  fail "run-example.cmd failed: $(cat "$scratch/run-example.log")"
compare_example "$folder/example-run/truss" "$folder/examples/truss/expected"

echo "package: both packages built, installed and run"
