#!/usr/bin/env bash
# Checks that no tracked text file holds a merge conflict left unresolved: a line that starts
# with seven "<", "|" or ">" followed by a blank or the line's end, or a line of exactly seven
# "=" (the markers git writes around the two sides of a conflict). Binary files are skipped.
# Prints every such line as "file:line: text"; exits non-zero if there is one.
# Usage: scripts/check-conflict-markers.sh [--root DIR]   (default: the repository this script is in)
#        scripts/check-conflict-markers.sh --self-test    (the check finds each marker and passes clean files)
set -euo pipefail

markers='^(<{7}|\|{7}|>{7})( |$)|^={7}$'

check() {
    local root=$1 found
    found=$(cd "$root" && git ls-files -z | xargs -0 -r grep -InE "$markers" -- 2>/dev/null) || true
    if [ -n "$found" ]; then
        echo "Unresolved merge conflicts in tracked files:" >&2
        sed 's/^/    /' <<< "$found" >&2
        return 1
    fi
    echo "Conflict markers: none in $(cd "$root" && git ls-files | wc -l) tracked files."
}

self_test() {
    local scratch failures=0
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' RETURN
    git -C "$scratch" init -q

    # Clean files pass, also with look-alikes: a longer "=" rule, markers not at the line's start.
    printf 'Title\n========\n  <<<<<<< indented\nx =======\n' > "$scratch/clean.md"
    printf '\x00\x01binary\n=======\n' > "$scratch/binary.bin"
    git -C "$scratch" add -A
    if ! check "$scratch" > /dev/null 2>&1; then
        echo "self-test: a clean tree was refused" >&2
        failures=$((failures + 1))
    fi

    local marker
    for marker in '<<<<<<< HEAD' '=======' '>>>>>>> other-branch' '||||||| base' '<<<<<<<'; do
        printf 'one\n%s\ntwo\n' "$marker" > "$scratch/conflict.txt"
        git -C "$scratch" add -A
        if check "$scratch" > /dev/null 2>&1; then
            echo "self-test: the marker \"$marker\" was not found" >&2
            failures=$((failures + 1))
        fi
    done

    [ "$failures" -eq 0 ] || return 1
    echo "Conflict-marker check self-test: each marker is found, clean files pass."
}

root="$(cd "$(dirname "$0")/.." && pwd)"
case "${1:-}" in
    --self-test) self_test ;;
    --root) check "$2" ;;
    "") check "$root" ;;
    *) echo "usage: $0 [--root DIR | --self-test]" >&2; exit 2 ;;
esac
