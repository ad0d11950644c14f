#!/usr/bin/env bash
# Fails on an include that reaches up the unit's layers (the order is in the README's layout table):
# base < platform < model and regulation < the rest. Base and platform include nothing of the unit. A header
# of the unit includes only its own layer and those below it; model and regulation share a layer (each
# includes the other), and so do the folders above them. A source file above platform may call into any unit
# folder: the model's readiness asks the accessories and posts events, which live above it.
# Lists every offending line.
set -euo pipefail
cd "$(dirname "$0")/.."

folders=$(cd src && ls -d */ | tr -d / | tr '\n' ' ')
grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' src --include='*.h' --include='*.cpp' |
awk -v folders="$folders" '
    BEGIN {
        layer["base"] = 0; layer["platform"] = 1; layer["model"] = 2; layer["regulation"] = 2
        # Named exceptions: the model holds the accessories (their base and the manual device are elements
        # it numbers, places in channels and unlinks) and names elements from the language texts.
        allowed["model link/ExtDev.h"] = 1; allowed["model link/ManualExtDev.h"] = 1
        allowed["model files/LangStrings.h"] = 1
        n = split(folders, all, " ")
        for (i = 1; i <= n; i++) if (!(all[i] in layer)) layer[all[i]] = 3
        bad = 0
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
        } else if (file ~ /\.cpp$/ && layer[from] >= 2) {
            next
        } else if (target ~ /\// && (to in layer) && layer[to] > layer[from] && !((from " " target) in allowed)) {
            printf "%s:%s: %s/ includes \"%s\" from the layer above it\n", file, line, from, target > "/dev/stderr"; bad = 1
        }
    }
    END {
        if (!bad) print "layers: no include goes up"
        exit bad
    }'
