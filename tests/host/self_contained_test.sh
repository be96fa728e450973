#!/usr/bin/env bash
# A plug-in copied into a user's folder must load where the SIMD library's
# shared object is not installed: the built binary may neither name it as a
# dependency nor leave any of its symbols for another object to provide.
# Arguments: the format's name, the built bundle (or executable).
set -euo pipefail

format="$1"
artefact="$2"

command -v readelf >/dev/null && command -v nm >/dev/null || { echo "readelf and nm (binutils) are needed"; exit 1; }

[[ -e "$artefact" ]] || { echo "$format: $artefact was not built"; exit 1; }
if [[ -f "$artefact" ]]; then
    binary="$artefact"
else
    binary="$(find "$artefact" -type f -name '*.so' | head -n 1)"
fi
[[ -n "$binary" && -f "$binary" ]] || { echo "$format: no binary found in $artefact"; exit 1; }

needed="$(readelf -d -W "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')"
# An empty list means readelf read nothing useful, not that all is well.
[[ -n "$needed" ]] || { echo "$format: no dependencies read from $binary"; exit 1; }

status=0
if grep -i 'hwy' <<<"$needed"; then
    echo "$format: $binary needs the SIMD library's shared object"
    status=1
fi

undefined="$(nm -D --undefined-only "$binary")"
if grep -E '_ZN3hwy|@HWY_' <<<"$undefined"; then
    echo "$format: $binary leaves SIMD library symbols undefined"
    status=1
fi

[[ $status -eq 0 ]] && echo "$format: $(basename "$binary") needs only: $(tr '\n' ' ' <<<"$needed")"
exit $status
