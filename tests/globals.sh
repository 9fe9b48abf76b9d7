#!/bin/sh
# The search and the evaluation keep no state of their own between the records they are
# handed: their objects define no data or bss symbol, but for the evaluation's square and
# rank tables (eval/pst.cpp), filled once at start-up and only read after it. The shell keeps
# its state in the engine object: its objects define no writable data but the ends of the
# process's own streams (shell/input.cpp: the standard-input buffer and the clock's start;
# shell/log.cpp: the debug log's file, one for that input and the one output).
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
# The shell's tables of commands, options and bench positions hold addresses, so they sit in
# the sections the loader fills and then makes read-only: the sections tell them apart.
found="$found$(for f in "$objects"/shell/*.o "$build"/CMakeFiles/kestrin.dir/src/shell/*.o; do
    case $f in */shell/input.cpp.o | */shell/log.cpp.o) continue ;; esac
    objdump -t "$f" | awk -v f="${f#"$build"/}" '$3 == "O" && $4 !~ /^\.(rodata|data\.rel\.ro)/ && $NF !~ /(asan|tsan|ubsan|odr|personality)/ { print f ": " $NF }' | c++filt
done)"
if [ -n "$found" ]; then
    echo "globals: mutable data in the search, the evaluation or the shell:"
    echo "$found"
    exit 1
fi
echo "globals: no mutable data but the start-up square tables and the process's input buffer and log"
