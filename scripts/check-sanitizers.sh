#!/bin/sh
# Runs the CTest suite of a sanitizer build (-DZARIK_SANITIZE=ON) with every
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer report
# written to a file of its own, then counts the reports:
#   check-sanitizers.sh JOBS BUILD_DIR
# Exits non-zero when a test failed or any process made a report, whatever
# its exit status was (a test that expects a non-zero exit cannot hide one).
set -u

jobs=$1
build=$2
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
reports=$(cd "$reports" && pwd)

ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS UBSAN_OPTIONS

sh "$(dirname "$0")/run-tests.sh" "$jobs" "$build"
status=$?

count=$(find "$reports" -type f | wc -l)
for report in "$reports"/*; do
    [ -f "$report" ] || continue
    echo "== $report"
    cat "$report"
done
echo "sanitizers: $count reports (AddressSanitizer, LeakSanitizer, UndefinedBehaviorSanitizer)"
[ "$count" -eq 0 ] || status=1
exit $status
