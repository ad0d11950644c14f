#!/usr/bin/env bash
# Fails on an include that reaches up the unit's layers; prints the order it checks. The order is the README's
# layout table: base < platform < model, regulation and accessories < services < params < protocol < bus <
# instrument < files < link < ui < control.
# - Base and platform include nothing of the layers above them, in headers and sources alike.
# - A header includes only its own folder and folders below it. Model, regulation and accessories share a
#   layer and include each other; above them every folder has a rank of its own, so no two upper folders
#   include each other at header level.
# - A source file from the model layer up may call into any folder where its flow needs it (the model's
#   readiness posts events, a board shows its transfer's progress on the panel).
# - Every folder of src/ must have a place in the order, so a new folder is placed before it is used.
# Lists every offending line.
set -euo pipefail
cd "$(dirname "$0")/.."

order="base platform model,regulation,accessories services params protocol bus instrument files link ui control"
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
        if (file ~ /\.cpp$/ && layer[from] >= shared) next
        if (layer[to] > layer[from] || (layer[to] == layer[from] && layer[from] != shared)) {
            printf "%s:%s: %s/ includes \"%s\" from a layer above or beside it\n", file, line, from, target > "/dev/stderr"
            bad = 1
        }
    }
    END {
        if (!bad) print "layers: no include goes up"
        exit bad
    }'
