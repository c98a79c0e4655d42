# Sourced by the demo's script tests after tests/support/script_checks.sh: `enter_scratch_content <source folder>`
# copies content/ into $work, without the logs and region caches a run there may have left, and enters the copy, so
# that nothing a run writes lands in the source tree.
enter_scratch_content() {
    cp -r "$1/content" "$work/content"
    rm -f "$work/content/log.txt" "$work/content/errors.txt" "$work/content/scenery/"*.sbt
    cd "$work/content" || exit 1
}
