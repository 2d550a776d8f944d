#!/usr/bin/env bash
# scripts/check-layers accepts the source tree as it is and refuses each planted fault: an upward
# include (and with it two folders that include each other), Qt in a Qt-free library, a header
# that belongs to no library, a cycle of links, a file outside its library's folder.
set -euo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check="$top/scripts/check-layers"

fresh() {
  rm -rf "$work/src"
  cp -r "$top/src" "$work/src"
}

expect_fault() {
  local what=$1 pattern=$2 output
  if output=$("$check" "$work/src" 2>&1); then
    echo "FAIL: $what was accepted"
    exit 1
  fi
  if ! grep -qF -- "$pattern" <<<"$output"; then
    echo "FAIL: $what was refused without naming it; the checker said:"
    echo "$output"
    exit 1
  fi
}

fresh
"$check" "$work/src" || { echo "FAIL: the source tree as it is was refused"; exit 1; }

fresh
sed -i '1a #include "shell/tform1.h"' "$work/src/engine/tform1_fgen.cpp"
expect_fault "an include of the main window in the engine object" \
  "engine/tform1_fgen.cpp (fgx01_engine) includes shell/tform1.h (fgx01_shell)"
expect_fault "two folders that include each other" "folders engine/ and shell/ include each other"

fresh
sed -i '1a #include "windows/tform900.h"' "$work/src/remote/remote_values.h"
expect_fault "an include of a window in a Qt-free header" "remote/remote_values.h (fgx01_remote)"

fresh
sed -i '1a #include <QString>' "$work/src/core/nearest.cpp"
expect_fault "Qt in the Qt-free core" "core/nearest.cpp (fgx01_core, without Qt) includes <QString>"

fresh
printf '#pragma once\n' >"$work/src/engine/stray.h"
expect_fault "a header of no library" "engine/stray.h: belongs to no library"

fresh
printf 'target_link_libraries(fgx01_widgets PUBLIC fgx01_shell)\n' >>"$work/src/widgets/CMakeLists.txt"
expect_fault "a cycle of links" "libraries link in a cycle"

fresh
printf '#include "generator/stray.h"\n' >"$work/src/generator/stray.cpp"
printf 'target_sources(fgx01_core PRIVATE ../generator/stray.cpp)\n' >>"$work/src/core/CMakeLists.txt"
expect_fault "a file of one library in another's folder" \
  "generator/stray.cpp (fgx01_core) is not in core/, the folder of its library"

echo "check-layers: every planted fault was found"
