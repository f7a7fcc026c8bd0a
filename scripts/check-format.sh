#!/usr/bin/env bash
# Checks that every tracked C++ source and header is formatted as .clang-format says, with the
# clang-format that Debian 12 ships (another version formats some constructs differently).
# Prints the files that differ and the command that formats them; exits non-zero if any do.
# Usage: scripts/check-format.sh (from anywhere inside the repository)
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=${CLANG_FORMAT:-clang-format-14}

# Generated files, rewritten whole by their generator: formatting them by hand would be undone
# on the next run. Paths relative to the repository root.
excluded=(
    engine/colour/ColourMapTables.cpp # tools/colourmaps/generate_colourmaps.py
)

files=()
while IFS= read -r -d '' f; do
    skip=false
    for e in "${excluded[@]}"; do [ "$f" = "$e" ] && skip=true; done
    $skip || files+=("$f")
done < <(git ls-files -z -- '*.cpp' '*.h')

# One run over all files (one process per file takes minutes on a loaded machine); every
# difference is reported as "file:line:column: error: ...".
report=$(printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" --dry-run --Werror 2>&1) && checked=0 || checked=$?
mapfile -t unformatted < <(printf '%s\n' "$report" | grep -oE '^[^:]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u)

if [ ${#unformatted[@]} -gt 0 ]; then
    echo "These files are not formatted as .clang-format says:" >&2
    printf '    %s\n' "${unformatted[@]}" >&2
    echo "Format them with:" >&2
    echo "    $clang_format -i ${unformatted[*]}" >&2
    exit 1
fi
if [ "$checked" -ne 0 ]; then
    # clang-format itself failed (missing, or a bad .clang-format): say so rather than pass.
    printf '%s\n' "$report" >&2
    echo "$clang_format failed (status $checked)" >&2
    exit 1
fi
echo "Formatting: ${#files[@]} files as .clang-format says."
