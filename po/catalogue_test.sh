#!/usr/bin/env bash
# Holds each catalogue to the texts the command's sources mark with N_: every one is
# translated, none is fuzzy or empty, and no translation is left of a text the sources
# no longer have.
#   catalogue_test.sh SOURCE_DIR WORK_FOLDER LANGUAGE...
set -euo pipefail
source_dir=$1 work=$2
shift 2
cd "$source_dir"
mapfile -t sources < <(find src/cli -maxdepth 1 \( -name '*.cc' -o -name '*.h' \) ! -name '*_test.cc' | LC_ALL=C sort)
template=$work/gorvane.pot
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=N_ --package-name=gorvane \
  -o "$template" "${sources[@]}"
status=0
for language in "$@"; do
  po=po/$language.po
  msgcmp "$po" "$template" || { echo "$po: a text of the sources has no translation" >&2; status=1; }
  msgcmp --use-untranslated "$template" "$po" ||
    { echo "$po: translates a text the sources no longer have" >&2; status=1; }
  statistics=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$po" 2>&1)
  [[ $statistics =~ ^[0-9]+\ translated\ messages\.$ ]] || { echo "$po: $statistics" >&2; status=1; }
done
exit $status
