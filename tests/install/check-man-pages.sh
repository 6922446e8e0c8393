#!/usr/bin/env bash
# check-man-pages.sh MAN1_DIR VERSION: every manual page the build made formats without a
# warning and carries the build's version.
set -uo pipefail
man1=$1
version=$2
if ! command -v groff >/dev/null; then echo "groff missing: the manual pages are not checked"; exit 77; fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for page in Vantrel vantrel-cli vantrel-instrument; do
  file=$man1/$page.1
  [ -f "$file" ] || { fail "no manual page $file"; continue; }
  warnings=$(groff -man -Tutf8 -ww -z "$file" 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  grep -q '@' "$file" && fail "$page.1 holds a place the build did not fill: $(grep -n '@' "$file")"
  head -n 5 "$file" | grep -q "^\.TH .*\"Vantrel $version\"" || fail "$page.1 does not name version $version"
done
[ "$failures" -eq 0 ] || { echo "$failures problem(s)"; exit 1; }
echo "the manual pages format cleanly"
