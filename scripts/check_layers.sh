#!/usr/bin/env bash
# Fails on an include that reaches up the unit's layers (the order is in the README's layout table):
# base < platform < model < regulation < the rest. A folder includes only its own layer and those below it;
# the folders above regulation share one layer. Lists every offending line.
set -euo pipefail
cd "$(dirname "$0")/.."

layer() {
    case $1 in
        base) echo 0 ;;
        platform) echo 1 ;;
        model) echo 2 ;;
        regulation) echo 3 ;;
        *) echo 4 ;;
    esac
}

bad=0
while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    target=$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"${rest#*:}")
    from=${file#src/}
    from=${from%%/*}
    to=${target%%/*}
    if [[ $target == ../* ]]; then
        echo "$file:$line: includes \"$target\" by a relative path up" >&2
        bad=1
    elif [[ $target == */* && -d src/$to ]] && (( $(layer "$to") > $(layer "$from") )); then
        echo "$file:$line: $from/ includes \"$target\" from the layer above it" >&2
        bad=1
    fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src --include='*.h' --include='*.cpp' || true)
[ $bad -eq 0 ] && echo "layers: no include goes up"
exit $bad
