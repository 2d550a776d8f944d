#!/usr/bin/env bash
# The install tree in a temporary prefix: every file in its place, the installed commands run,
# the desktop entry and the udev rule are right, and an ordinary user whose program folder is not
# writable gets a per-user lib folder, seeded once, where bare names resolve. Then the Debian
# package, made in the temporary folder, passes lintian without an error or a warning.
#   install_tree_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
chmod 755 "$work"
program=""
# The program started below must end with this script, however the script ends (a failed check,
# a timeout of the test runner): it runs in a process group of its own, ended here.
cleanup() {
  if [ -n "$program" ]; then
    kill -TERM -- "-$program" 2>/dev/null || true
    sleep 1
    kill -KILL -- "-$program" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP
failures=0
passes=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then
    echo "ok: $1"
    passes=$((passes + 1))
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in lib/fgx01/fgx01 lib/fgx01/fgx01ctl lib/fgx01/Info/FGX01.chm lib/fgx01/Info/html/index.html \
    lib/fgx01/Info/html/style.css lib/fgx01/lib/sawtooth.lib \
    lib/fgx01/lib/pulse.lib lib/fgx01/lib/damped-ramp.lib lib/udev/rules.d/70-fgx01.rules \
    share/applications/fgx01.desktop share/icons/hicolor/scalable/apps/fgx01.svg \
    share/icons/hicolor/48x48/apps/fgx01.png share/man/man1/fgx01.1.gz \
    share/man/man1/fgx01ctl.1.gz share/doc/fgx01/copyright share/doc/fgx01/changelog.gz \
    lib/python3/dist-packages/fgx01_pymeasure.py; do
  check "installed $file" test -f "$prefix/$file"
done
# Debian's python3 (pymeasure is installed for it) takes the module from the tree, not from
# anywhere else.
modules="$prefix/lib/python3/dist-packages"
check "fgx01_pymeasure imports from the tree" \
  env PYTHONPATH="$modules" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c \
  "import fgx01_pymeasure, sys; sys.exit(fgx01_pymeasure.__file__ != sys.argv[1] or
   not issubclass(fgx01_pymeasure.FGX01, fgx01_pymeasure.Instrument))" \
  "$modules/fgx01_pymeasure.py"
check "fgx01 on the PATH is a link into the program folder" \
  test "$(readlink -f "$prefix/bin/fgx01")" = "$(readlink -f "$prefix/lib/fgx01/fgx01")"
version=$(grep -m1 -oP 'project\(fgx01 VERSION \K[0-9.]+' "$(dirname "$0")/../../CMakeLists.txt")
check "installed fgx01 --version prints the package version" \
  test "$(env -u DISPLAY "$prefix/bin/fgx01" --version)" = "fgx01 $version"
check "the changelog's newest entry is the package version" \
  test "$(gzip -dc "$prefix/share/doc/fgx01/changelog.gz" | head -1)" = \
  "fgx01 ($version) unstable; urgency=medium"
check "installed fgx01ctl --help runs" bash -c "'$prefix/bin/fgx01ctl' --help | grep -q '^Usage: fgx01ctl'"

rule="$prefix/lib/udev/rules.d/70-fgx01.rules"
check "udev rule grants the seat's user access" \
  grep -qE '^KERNEL=="hidraw\*", ATTRS\{idVendor\}=="fedc", ATTRS\{idProduct\}=="0e01", TAG\+="uaccess"$' "$rule"
check "udev rule has the plugdev fallback" grep -q 'GROUP="plugdev"' "$rule"
check "udev rule names each generator by its serial number" \
  grep -qE '^KERNEL=="hidraw\*", ATTRS\{idVendor\}=="fedc", ATTRS\{idProduct\}=="0e01", ATTRS\{serial\}=="\?\*", SYMLINK\+="fgx01/by-serial/\$attr\{serial\}"$' "$rule"
check "udev rule sorts before 73-seat-late.rules" test "$(printf '%s\n' 70-fgx01.rules 73-seat-late.rules | sort | head -1)" = 70-fgx01.rules
check "no upper-case ids in the udev rule" bash -c "! grep -qE 'FEDC|0E01' '$rule'"
if command -v desktop-file-validate >/dev/null; then
  check "desktop entry validates" desktop-file-validate "$prefix/share/applications/fgx01.desktop"
fi
check "desktop entry categories" grep -q '^Categories=Development;Electronics;$' \
  "$prefix/share/applications/fgx01.desktop"

# The per-user lib folder: an ordinary user, a program folder owned by root.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  home="$work/home"
  mkdir -p "$home" && chown 65534:65534 "$home"
else
  as_user=()
  chmod 555 "$prefix/lib/fgx01/lib"
  home="$work/home"
  mkdir -p "$home"
fi
capture="$home/reports.bin"
# The user's own runtime folder keeps this run's remote-control blocks apart from any other run.
runtime="$home/runtime"
mkdir -p "$runtime" && chmod 700 "$runtime"
[ ${#as_user[@]} -gt 0 ] && chown 65534:65534 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
setsid env QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$home/data" HOME="$home" \
  "${as_user[@]}" "$prefix/bin/fgx01" --virtual-device "$capture" >"$work/fgx01.log" 2>&1 &
program=$!
sleep 2
# fgx01ctl looks for a library file where the program will, so it runs with the same folders.
check "fgx01ctl drives the installed program" \
  env HOME="$home" XDG_DATA_HOME="$home/data" "${as_user[@]}" "$prefix/bin/fgx01ctl" \
  --timeout 10 library sawtooth.lib 1k
userlib="$home/data/Brastel/FGX01/lib"
check "per-user lib folder created and seeded" test -f "$userlib/pulse.lib"
# The program folder's lib is not writable, so a load that reaches the wire ran in the per-user
# folder: the bare name resolved there.
last_level=$(tail -c 65 "$capture" | head -c 10 | od -An -tu1 | xargs)
check "library waveform on the wire (kind 7)" test "$last_level" = "0 14 5 0 127 128 0 0 1 7"
check "no intermediate file left in the per-user lib folder" test ! -e "$userlib/~~000.tmp"
check "program folder left alone" test ! -e "$prefix/lib/fgx01/lib/~~000.tmp"
rm "$userlib/pulse.lib"
check "the next library command is taken" \
  env HOME="$home" XDG_DATA_HOME="$home/data" "${as_user[@]}" "$prefix/bin/fgx01ctl" \
  --timeout 10 library sawtooth.lib 2k
check "a removed example is reported missing (exit 3)" \
  test "$(env HOME="$home" XDG_DATA_HOME="$home/data" "${as_user[@]}" "$prefix/bin/fgx01ctl" \
          --timeout 10 library pulse.lib 3k >/dev/null 2>&1; echo $?)" = 3
check "seeded once: a removed example is not copied again" test ! -e "$userlib/pulse.lib"
kill -TERM $program
wait $program || true
program=""

# The package, made outside the build folder (which may belong to another user or be private).
# lintian warns when it runs as root unless told that this is meant: the package is this build's
# own, so root may unpack it.
package="$work/package"
if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$package" >"$work/cpack.log" 2>&1; then
  deb=$(find "$package" -maxdepth 1 -name 'fgx01_*.deb' -print -quit)
else
  cat "$work/cpack.log"
  deb=""
fi
check "cpack made the Debian package" test -n "$deb"
lintian_options=(--fail-on error,warning)
package_holds() {  # package_holds DEB PATH
  dpkg-deb -c "$1" | awk '{ print $NF }' | grep -qxF "$2"
}
[ "$(id -u)" -eq 0 ] && lintian_options+=(--allow-root)
if [ -n "$deb" ]; then
  check "lintian finds no error or warning in the package" lintian "${lintian_options[@]}" "$deb"
  check "the package holds the pymeasure class" package_holds "$deb" \
    ./usr/lib/python3/dist-packages/fgx01_pymeasure.py
  check "the package suggests python3-pymeasure" \
    test "$(dpkg-deb -f "$deb" Suggests)" = "python3:any, python3-pymeasure"
fi

echo "install tree: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
