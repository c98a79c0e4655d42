# Sourced by the test scripts that run built programs: a scratch folder in $work, removed when the script ends, and
# `fail <text>`, which reports a failed check and counts it in $failures.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
