# The start the match scripts share, read with "." once their own arguments are read: the
# opponent (Debian's glaurung), this folder, the games at once that leave a core for each
# engine of each game, and the folder where the games stay: $keep when it is set, else a
# temporary one that is removed at the end.
opponent=$(command -v glaurung || echo /usr/games/glaurung)
here=$(cd "$(dirname "$0")" && pwd)
cores=$(nproc)
calm=$((cores / 2 > 0 ? cores / 2 : 1))
if [ -n "${keep:-}" ]; then
    work=$keep
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
