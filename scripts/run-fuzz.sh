#!/bin/sh
# Runs every fuzz target of a fuzz build (-DZARIK_FUZZ=ON) for a bounded
# time, each as one process on a core of its own, JOBS at a time:
#   run-fuzz.sh BUILD_DIR SECONDS JOBS [TARGET...]
# (no TARGET: every one of BUILD_DIR/fuzz/targets.txt).
# Each target starts from its seed corpus (BUILD_DIR/fuzz/seeds/<target>) and
# keeps what it finds new in BUILD_DIR/fuzz/corpus/<target>, so that a later
# run goes on from there. An input that crashes a target, leaks, hangs or
# breaks one of its checks is kept in BUILD_DIR/fuzz/findings/<target>/;
# each target's log is BUILD_DIR/fuzz/logs/<target>.log.
# Prints each target's executions, coverage and findings; exits non-zero when
# any target has a finding.
set -u
# Logs hold the raw bytes of inputs: read them byte by byte.
LC_ALL=C
export LC_ALL

build=$1
seconds=$2
jobs=$3
shift 3
targets="$*"
if [ -z "$targets" ]; then
    # Every target the build defines (fuzz/CMakeLists.txt writes their names).
    if [ ! -f "$build/fuzz/targets.txt" ]; then
        echo "run-fuzz: $build/fuzz/targets.txt is missing: configure $build with -DZARIK_FUZZ=ON" >&2
        exit 1
    fi
    targets=$(cat "$build/fuzz/targets.txt")
fi

root="$build/fuzz"
mkdir -p "$root/logs"

# The longest input each target gets: resource files, drawings and scenarios
# are larger than the records of one command.
max_len() {
    case $1 in
        res_file|dxf_drawing) echo 65536 ;;
        scenario|source_members) echo 16384 ;;
        module_file) echo 8192 ;;
        *) echo 4096 ;;
    esac
}

run_one() {
    t=$1
    program="$build/bin/fuzz_$t"
    if [ ! -x "$program" ]; then
        echo "run-fuzz: $program is missing: build the target fuzz_targets of $build" >"$root/logs/$t.log"
        return
    fi
    mkdir -p "$root/corpus/$t" "$root/findings/$t"
    dict=""
    [ -f "$root/seeds/$t.dict" ] && dict="-dict=$root/seeds/$t.dict"
    # shellcheck disable=SC2086
    "$program" "$root/corpus/$t" "$root/seeds/$t" \
        -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$root/findings/$t/" $dict \
        >"$root/logs/$t.log" 2>&1
}

running=0
for t in $targets; do
    run_one "$t" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait
        running=0
    fi
done
wait

status=0
printf '%-15s %12s %10s %8s %8s %9s\n' target executions exec/s cov ft findings
for t in $targets; do
    log="$root/logs/$t.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
    ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
    findings=$(find "$root/findings/$t" -type f 2>/dev/null | wc -l)
    printf '%-15s %12s %10s %8s %8s %9s\n' "$t" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "$findings"
    if [ "$findings" -ne 0 ] || [ -z "$runs" ]; then
        status=1
    fi
done
for t in $targets; do
    for finding in "$root/findings/$t"/*; do
        [ -f "$finding" ] || continue
        echo
        echo "== $t: $finding"
        grep -E 'fuzz finding|ERROR: |runtime error|SUMMARY' "$root/logs/$t.log" | head -n 5
    done
done
[ "$status" -eq 0 ] || echo "run-fuzz: findings or targets that did not run; see $root/logs" >&2
exit $status
