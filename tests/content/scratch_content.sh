# Sourced by the demo's script tests, with the source folder in $source_dir: the checks of
# tests/support/script_checks.sh, and `enter_scratch_content`, which copies content/ into $work, without the logs and
# region caches a run there may have left, and enters the copy, so that nothing a run writes lands in the source tree.
# shellcheck source=../support/script_checks.sh
source "$source_dir/tests/support/script_checks.sh"

enter_scratch_content() {
    cp -r "$source_dir/content" "$work/content"
    rm -rf "$work/content/log.txt" "$work/content/errors.txt" "$work/content/scenery/"*.sbt "$work/content/logs" \
        "$work/content/kq29-messages"
    cd "$work/content" || exit 1
}
