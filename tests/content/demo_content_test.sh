#!/usr/bin/env bash
# Runs the demo generator into a scratch folder and compares every file it writes with its copy under content/,
# byte for byte, so that the generator and the committed demo cannot drift apart.
#   demo_content_test.sh <source folder>
set -u
source_dir=$1
# shellcheck source=../support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"

python3 "$source_dir/tools/make-demo-content.py" --out "$work/out" >"$work/generator.txt" 2>&1 ||
    fail "the generator failed: $(cat "$work/generator.txt")"
[ ! -s "$work/generator.txt" ] || fail "the generator wrote messages: $(cat "$work/generator.txt")"

count=0
while IFS= read -r -d '' file; do
    name=${file#"$work/out/"}
    count=$((count + 1))
    if [ ! -f "$source_dir/content/$name" ]; then
        fail "content/$name is missing: run tools/make-demo-content.py and commit its output"
    elif ! cmp -s "$file" "$source_dir/content/$name"; then
        fail "content/$name differs from what the generator writes"
    fi
done < <(find "$work/out" -type f -print0)
[ "$count" -gt 0 ] || fail "the generator wrote nothing"
grep -q "^include kq29demo/tracks.scm end" "$work/out/scenery/kq29demo.scn" 2>/dev/null ||
    fail "no scenario that includes the tracks"

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "all checks passed: $count files"
