#!/usr/bin/env bash
# Fails on an include that reaches up the unit's layers; prints the order it checks. The order is the README's
# layout table: base < platform < model, regulation and accessories < services < bus < instrument < params <
# protocol < files < link < ui < control.
# - Every file, header and source alike, includes only its own folder and folders below it. Model, regulation
#   and accessories share a layer and include each other; above them every folder has a rank of its own, so no
#   two upper folders include each other. A lower layer that must reach a higher one at run time calls an
#   interface it owns, which the start-up (control) wires.
# - Every folder of src/ must have a place in the order, so a new folder is placed before it is used.
# Lists every offending line.
set -euo pipefail
cd "$(dirname "$0")/.."

order="base platform model,regulation,accessories services bus instrument params protocol files link ui control"
echo "layers: ${order// / < }"

folders=$(cd src && ls -d */ | tr -d / | tr '\n' ' ')
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' src --include='*.h' --include='*.cpp' |
awk -v folders="$folders" -v order="$order" '
    BEGIN {
        n = split(order, ranks, " ")
        for (r = 1; r <= n; r++) {
            m = split(ranks[r], names, ",")
            for (i = 1; i <= m; i++) layer[names[i]] = r - 1
        }
        shared = layer["model"]  # the one layer whose folders include each other
        bad = 0
        n = split(folders, all, " ")
        for (i = 1; i <= n; i++) if (!(all[i] in layer)) {
            printf "src/%s/: has no place in the layer order (scripts/check_layers.sh)\n", all[i] > "/dev/stderr"
            bad = 1
        }
    }
    {
        split($0, parts, ":")
        file = parts[1]; line = parts[2]
        split(file, path, "/"); from = path[2]
        target = $0
        sub(/^[^"<]*["<]/, "", target); sub(/[">].*$/, "", target)
        to = target; sub(/\/.*$/, "", to)
        if (target ~ /^\.\.\//) {
            printf "%s:%s: includes \"%s\" by a relative path up\n", file, line, target > "/dev/stderr"; bad = 1
            next
        }
        if (!(target ~ /\//) || !(to in layer) || !(from in layer) || to == from) next
        if (layer[to] > layer[from] || (layer[to] == layer[from] && layer[from] != shared)) {
            printf "%s:%s: %s/ includes \"%s\" from a layer above or beside it\n", file, line, from, target > "/dev/stderr"
            bad = 1
        }
    }
    END {
        if (!bad) print "layers: no include goes up"
        exit bad
    }'
