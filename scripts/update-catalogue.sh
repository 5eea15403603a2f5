#!/usr/bin/env bash
# The catalogue of the windows' literal captions (the texts written as _("...") in the sources):
# extracts them into po/lapmira.pot and merges that into each language's po/<lang>.po, making a
# missing one with msginit. A translator then fills the msgstr lines of po/<lang>.po.
#
#   scripts/update-catalogue.sh          regenerate po/lapmira.pot and merge it into po/*.po
#   scripts/update-catalogue.sh --check  extract into a temporary file only, and fail when
#                                        po/lapmira.pot is not what today's sources give
#
# The template carries no line numbers and is sorted, and it is only replaced when a text
# changed (its creation date alone does not count), so the files change when a caption does.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pot="$root/po/lapmira.pot"
# The catalogue languages and the locale msginit makes each one's header for.
languages=(de:de_DE fr:fr_FR it:it_IT es:es_ES ja:ja_JP zh_TW:zh_TW)

# The catalogues are UTF-8 whatever the caller's locale.
export LC_ALL=C.UTF-8

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# $1: the template to write.
extract()
{
    (cd "$root" && find SourceCode Platform Base -type f \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort) \
        >"$work/sources"
    xgettext --language=C++ --from-code=UTF-8 --keyword --keyword=_ --no-location --sort-output \
        --force-po --package-name=Lapmira --msgid-bugs-address= \
        --directory="$root" --files-from="$work/sources" --output="$1" 2>"$work/xgettext.log" ||
        { cat "$work/xgettext.log" >&2; return 1; }
    # The catalogue names no address for bug reports; every other word of xgettext's is shown.
    grep -v -e 'msgid-bugs-address' -e 'Makevars' -e 'MSGID_BUGS_ADDRESS' "$work/xgettext.log" >&2 || true
    # All-ASCII captions leave the charset open; the translations are UTF-8.
    sed -i 's/charset=CHARSET/charset=UTF-8/' "$1"
}

# Whether two templates hold the same texts (their creation dates aside).
same_template()
{
    cmp -s <(grep -v '^"POT-Creation-Date:' "$1") <(grep -v '^"POT-Creation-Date:' "$2")
}

extract "$work/lapmira.pot"

if [ "${1:-}" = "--check" ]; then
    if [ -f "$pot" ] && same_template "$work/lapmira.pot" "$pot"; then
        exit 0
    fi
    echo "po/lapmira.pot is not what the sources give; run scripts/update-catalogue.sh:" >&2
    diff -u <(grep -v '^"POT-Creation-Date:' "$pot" 2>/dev/null || true) \
        <(grep -v '^"POT-Creation-Date:' "$work/lapmira.pot") >&2 || true
    exit 1
fi

if [ ! -f "$pot" ] || ! same_template "$work/lapmira.pot" "$pot"; then
    cp "$work/lapmira.pot" "$pot"
fi

for entry in "${languages[@]}"; do
    lang=${entry%%:*}
    locale=${entry#*:}
    po="$root/po/$lang.po"
    if [ -f "$po" ]; then
        msgmerge --quiet --update --backup=off --no-location --sort-output "$po" "$pot"
    else
        msginit --no-translator --locale="$locale" --input="$pot" --output-file="$po"
        # msginit writes the locations of the template; there are none, and sorting keeps
        # merges small.
        msgcat --no-location --sort-output --output-file="$po" "$po"
    fi
done
