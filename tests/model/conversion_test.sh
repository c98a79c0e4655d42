#!/usr/bin/env bash
# Converts a text model with the built program, as "kq29 -e3d in.t3d out.e3d flags dynamic", and checks the files
# with an independent reader of the chunk tree.
#   conversion_test.sh <kq29> <test data folder> <e3d_walk.py>
set -u
kq29=$1
data=$2
walker=$3
# shellcheck source=../support/script_checks.sh
source "$(dirname "$0")/../support/script_checks.sh"
cd "$work" || exit 1

cp "$data/fields.t3d" in.t3d
"$kq29" -e3d in.t3d one.e3d 0 0 || fail "first conversion: exit code $?"
"$kq29" -e3d in.t3d two.e3d 0 0 || fail "second conversion: exit code $?"
cmp one.e3d two.e3d || fail "two conversions of one model differ"
python3 "$walker" one.e3d >walk.txt || fail "the chunk tree does not walk: $(cat walk.txt)"
grep -qx "SUB0 records: 6" walk.txt || fail "not the 6 sub-models of the text model: $(cat walk.txt)"
grep -qx "reachable: 6" walk.txt || fail "not every record linked into the tree"
[ "$(grep -v -e records -e reachable walk.txt | cut -d' ' -f1 | tr '\n' ' ')" = "SUB0 TRA0 IDX1 VNT1 TEX0 NAM0 " ] ||
    fail "chunks: $(cut -d' ' -f1 walk.txt | tr '\n' ' ')"

# a vehicle model (dynamic) with one animated root (4) and plain vertices with tangents (8)
"$kq29" -e3d in.t3d vehicle.e3d 12 1 || fail "vehicle conversion: exit code $?"
python3 "$walker" vehicle.e3d >vehicle.txt || fail "the vehicle's chunk tree does not walk"
grep -qx "SUB0 records: 7" vehicle.txt || fail "no extra root: $(cat vehicle.txt)"
grep -q "^VNT2 " vehicle.txt || fail "no plain vertices with tangents: $(cat vehicle.txt)"

if "$kq29" -e3d missing.t3d out.e3d 0 0; then
    fail "a missing text model converted"
fi
[ ! -e out.e3d ] || fail "a failed conversion left a file"
grep -q 'Bad model: failed to load 3d model "missing.t3d"' errors.txt || fail "no line for the missing model"

# a text model whose only sub-model ends early: no file, its lines in the error log, a failed exit
printf 'parent: none type: mesh name: cut anim: false\nambient: 255 255 255 diffuse: 255 255 255 specular: 0 0 0\n%s' \
    'selfillum: false wire: false wirewidth: 1 opacity: 100 ma' >broken.t3d
if "$kq29" -e3d broken.t3d broken.e3d 0 0; then
    fail "a text model that ends early converted"
fi
[ ! -e broken.e3d ] && [ ! -e broken.e3d.tmp ] || fail "a text model that ends early left a file"
grep -q 'Bad model: the data of sub-model "cut" ends early' errors.txt || fail "no line for the early end"
grep -q 'Bad model: the text model "broken.t3d" ends early' errors.txt || fail "no line for the failed conversion"

if [ $failures -ne 0 ]; then
    exit 1
fi
echo "all checks passed"
