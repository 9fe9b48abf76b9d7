#!/bin/sh
# The search and the evaluation keep no state of their own between the records they are
# handed: their objects define no data or bss symbol, but for the evaluation's square and
# rank tables (eval/pst.cpp), filled once at start-up and only read after it.
#   tests/globals.sh [BUILD_DIR]   objects of a build without link-time optimisation
set -eu
build=${1:-build-asan}
objects=$build/CMakeFiles/kestrin_core.dir/src
[ -d "$objects/search" ] || { echo "globals: no objects in $objects" >&2; exit 1; }
found=$(for f in "$objects"/search/*.o "$objects"/eval/*.o; do
    case $f in */eval/pst.cpp.o) continue ;; esac
    # Sanitizer and compiler bookkeeping (the type data of the library's thread states among
    # it) is not the engine's state.
    nm -C "$f" | awk -v f="${f#"$objects"/}" '$2 ~ /^[bBdD]$/ && $3 !~ /^(__asan|__tsan|__ubsan|\.L|__odr_asan|typeinfo|vtable|VTT)/ { print f ": " $3 }'
done)
if [ -n "$found" ]; then
    echo "globals: mutable data in the search or the evaluation:"
    echo "$found"
    exit 1
fi
echo "globals: the search and the evaluation define no mutable data but the start-up square tables"
