#!/bin/sh
# Runs the CTest suite of each build folder given, then prints the counts of
# each and of all:   run-tests.sh JOBS BUILD_DIR...
# Exits non-zero when any test of any suite failed or a suite ran none.
set -u

jobs=$1
shift
total_passed=0
total_failed=0
summary=""
status=0

for dir in "$@"; do
    name=$(basename "$dir")
    log="$dir/ctest.log"
    matrix="$dir/tests/faults/matrix/summary.txt"
    rm -f "$matrix"
    echo "== $name tests"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" >"$log" 2>&1
    rc=$?
    cat "$log"
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/')
    count=$(echo "$line" | sed -E 's/.* failed out of ([0-9]+).*/\1/')
    if [ -z "$line" ] || [ "$count" -eq 0 ]; then
        echo "$name: no tests ran" >&2
        status=1
        failed=0
        count=0
    fi
    [ "$rc" -eq 0 ] || status=1
    passed=$((count - failed))
    total_passed=$((total_passed + passed))
    total_failed=$((total_failed + failed))
    summary="$summary$name: $passed passed, $failed failed
"
    # The fault matrix's own count, from its run in this suite.
    if [ -f "$matrix" ]; then
        summary="$summary$name: $(cat "$matrix")
"
    fi
done

echo
printf '%s' "$summary"
echo "total: $total_passed passed, $total_failed failed"
exit $status
