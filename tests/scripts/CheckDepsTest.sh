#!/usr/bin/env bash
# scripts/check-deps (which scripts/test runs on scripts/setup-deps as it is) fails, naming the package, on copies
# of it that leave out a library the build configures against, a program the tree starts, or a program's package.
# usage: CheckDepsTest.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

run() { "$src/scripts/check-deps" --setup-deps "$1" --build "$build" >"$work/out" 2>&1; }

# what to take out (a sed expression) | the package the check must name
while IFS='|' read -r cut package; do
  sed "$cut" "$src/scripts/setup-deps" >"$work/setup-deps"
  if cmp -s "$work/setup-deps" "$src/scripts/setup-deps"; then
    echo "FAIL: '$cut' changes nothing in scripts/setup-deps"; failed=1; continue
  fi
  if run "$work/setup-deps"; then
    echo "FAIL: without $package the check passes"; failed=1
  elif ! grep -q "^check-deps: $package: " "$work/out"; then
    echo "FAIL: without $package the check does not name it:"; cat "$work/out"; failed=1
  else
    echo "ok: without $package: $(grep -m1 "^check-deps: $package: " "$work/out")"
  fi
done <<'CASES'
s/ liblitehtml-dev\b//|liblitehtml-dev
s/ zenity=zenity\b//|zenity
s/ abc2midi=abcmidi\b//|abcmidi
s/ convert=imagemagick\b/ convert=zenity/|zenity
CASES
exit $failed
