#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) into ./build-fuzz and runs each over its
# committed seed corpus (fuzz/corpus/<target>/) and then for a bounded time; then the long run of
# the synced-folder model (tests/vault/store_sync_model_test.cpp, from the test build ./build).
# Usage: scripts/fuzz.sh [seconds per target, default 20] [target ...]
# The target `sync_model` names the model's run (given alone, no libFuzzer target is built).
# New inputs go to build-fuzz/corpus/<target>/ (the committed seeds are never changed); a crash
# leaves its input in build-fuzz/artifacts/ and makes the script fail.
# The model runs every style at once, up to KIV_SYNC_MODEL_FUZZ_ROUNDS rounds in all (default
# 10000, split evenly between the styles), and starts no new round after
# KIV_SYNC_MODEL_FUZZ_SECONDS (default 180); KIV_SYNC_MODEL_FIRST_ROUND moves its seeds (default
# 1000, past those of the test suite's own run). A failure prints its seed and shrunk steps.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true

targets=()
sync_model=0
for t in "$@"; do
    if [ "$t" = sync_model ]; then sync_model=1; else targets+=("$t"); fi
done
if [ $# -eq 0 ]; then
    for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
    sync_model=1
fi

source scripts/ccache.sh
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ${#targets[@]} -ne 0 ]; then
    if [ ! -f build-fuzz/CMakeCache.txt ]; then
        CC=clang CXX=clang++ cmake -S . -B build-fuzz "${generator[@]}" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIV_FUZZ=ON -DKIV_BUILD_TESTS=OFF \
            -DKIV_BUILD_BENCH=OFF "${CCACHE_LAUNCHER[@]}"
    fi
    cmake --build build-fuzz --target kiv_fuzzers --parallel "$(nproc)"
fi

mkdir -p build-fuzz/artifacts
failed=()
for t in "${targets[@]}"; do
    work="build-fuzz/corpus/$t"
    mkdir -p "$work"
    log="build-fuzz/$t.log"
    echo "--- $t: seeds, then ${seconds}s"
    if build-fuzz/fuzz/"$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" \
        "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
        grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::new_units_added)' "$log" || true
    else
        echo "!!! $t failed; the end of its log ($log):"
        tail -n 40 "$log"
        failed+=("$t")
    fi
done

# The synced-folder model: one process per style, all at once, each bounded in time.
if [ "$sync_model" = 1 ]; then
    if [ -f build/CMakeCache.txt ] && grep -qx 'KIV_BUILD_TESTS:BOOL=ON' build/CMakeCache.txt; then
        cmake --build build --target kiv_vault_tests --parallel "$(nproc)"
    else
        scripts/build.sh
    fi
    program=build/tests/kiv_vault_tests
    mapfile -t styles < <("$program" --gtest_list_tests --gtest_filter='Styles/StoreSyncModel.*' |
        sed -n 's|^  [A-Za-z]*/\([a-z_]*\).*|\1|p')
    total="${KIV_SYNC_MODEL_FUZZ_ROUNDS:-10000}"
    per_style=$(((total + ${#styles[@]} - 1) / ${#styles[@]}))
    seconds_model="${KIV_SYNC_MODEL_FUZZ_SECONDS:-180}"
    echo "--- sync_model: ${#styles[@]} styles, up to $per_style rounds each, ${seconds_model}s"
    pids=()
    for style in "${styles[@]}"; do
        QT_QPA_PLATFORM=offscreen KIV_SYNC_MODEL_ROUNDS="$per_style" \
            KIV_SYNC_MODEL_FIRST_ROUND="${KIV_SYNC_MODEL_FIRST_ROUND:-1000}" \
            KIV_SYNC_MODEL_SECONDS="$seconds_model" \
            "$program" --gtest_filter="Styles/StoreSyncModel.*/$style" \
            >"build-fuzz/sync-model-$style.log" 2>&1 &
        pids+=($!)
    done
    rounds=0
    for i in "${!styles[@]}"; do
        log="build-fuzz/sync-model-${styles[$i]}.log"
        status=0
        wait "${pids[$i]}" || status=$?
        done_here=$(sed -n 's/^\[ model    \] \([0-9]*\) rounds.*/\1/p' "$log" | head -n1)
        rounds=$((rounds + ${done_here:-0}))
        if [ "$status" != 0 ]; then
            echo "!!! sync_model ${styles[$i]} failed; its log ($log):"
            sed -n '/Failure$/,/Replay:/p' "$log" | head -n 80
            failed+=("sync_model/${styles[$i]}")
        fi
    done
    echo "sync_model: $rounds rounds clean"
fi
if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz targets with findings: ${failed[*]}"
    exit 1
fi
