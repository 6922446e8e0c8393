#!/usr/bin/env bash
# check-missing-library.sh BIN_DIR: a copy of the tool in a folder without libPortlink.so says,
# in either language, which file it missed in which folder, and fails.
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

folder="$work/a folder %s"
mkdir -p "$folder"
cp "$bin/vantrel-cli" "$folder/"
# A link in another folder leads to the copy: the folder named is the one the link leads to.
mkdir "$work/links"
ln -s "$folder/vantrel-cli" "$work/links/vantrel-cli"
declare -A expected=(
  [C]="Cannot find libPortlink.so in the folder \"$folder\". vantrel-cli needs this file to run."
  [ja_JP.UTF-8]="フォルダ \"$folder\" に libPortlink.so がみつかりません。このファイルは vantrel-cli を実行するのに必要です。"
)
for locale in C ja_JP.UTF-8; do
  for command in free selftest; do
    output=$(cd "$work" && env -u LC_ALL -u LC_MESSAGES LANG=$locale XDG_CONFIG_HOME=$work/config \
             VANTREL_MIDI_DIR=$work/midi "$work/links/vantrel-cli" $command 2>&1 </dev/null)
    status=$?
    [ "$status" -eq 1 ] || fail "$command in $locale ended with status $status"
    [ "$output" = "${expected[$locale]}" ] || fail "$command in $locale said: $output"
  done
done
[ "$failures" -eq 0 ] || { echo "$failures problem(s)"; exit 1; }
echo "the missing library is named with its folder"
