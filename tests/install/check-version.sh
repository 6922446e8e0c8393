#!/usr/bin/env bash
# check-version.sh BIN_DIR VERSION: the built programs print the build's version.
set -uo pipefail
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
source "$(dirname "$0")/installed.sh"
check_versions "$1" "$2"
[ "$failures" -eq 0 ] || { echo "$failures problem(s)"; exit 1; }
echo "every program prints version $2"
