#!/usr/bin/env bash
# The program exports each script function by name, where the module's foreign-function interface looks them up.
set -uo pipefail
program=$1
source "$(dirname "$0")/../../support/script_checks.sh"
symbols=$(nm -D --defined-only "$program") || { echo "FAILED: nm -D $program"; exit 1; }
for name in dynobj_putvalues event_create event_dispatch event_find event_getname isolated_find \
            isolated_isoccupied memcell_find memcell_read memcell_update random track_find track_isoccupied \
            train_getname writeerrorlog writelog; do
    grep -qE " T scriptapi_${name}\$" <<<"$symbols" || fail "scriptapi_${name} is not exported"
done
count=$(grep -cE " T scriptapi_" <<<"$symbols")
[ "$count" -eq 16 ] || fail "$count script functions exported instead of 16"
if [ $failures -ne 0 ]; then
    exit 1
fi
echo "all checks passed"
