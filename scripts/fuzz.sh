#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build (make fuzz) one after the other, each
# for the given number of seconds, starting from its seeds in tests/fuzz/corpus.
# New inputs collect in <build>/fuzz-corpus/<name> (kept between runs), failures in
# <build>/fuzz-findings. Prints each target's executions and findings; exits
# non-zero when any target found a failure.
#
#   scripts/fuzz.sh BUILD SECONDS [NAME...]
set -uo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: fuzz.sh BUILD SECONDS [NAME...]}
seconds=${2:?usage: fuzz.sh BUILD SECONDS [NAME...]}
shift 2

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for source in tests/fuzz/*_fuzz.cpp; do
        stem=$(basename "$source" .cpp)
        names+=("${stem%_fuzz}")
    done
fi

# A hostile input may make a reader allocate without bound or loop; libFuzzer
# reports either as a failure. Our largest legitimate input is a state of a few
# hundred kilobytes, so inputs of up to 64 KiB reach every limit that matters.
options=(
    -max_total_time="$seconds"
    -max_len=65536
    -timeout=10
    -rss_limit_mb=2048
    -malloc_limit_mb=512
    -print_final_stats=1
)

mkdir -p "$build/fuzz-findings"
failed=0
summary=()
for name in "${names[@]}"; do
    binary="$build/fuzz_$name"
    if [ ! -x "$binary" ]; then
        echo "fuzz: $binary is missing; run make fuzz" >&2
        exit 2
    fi
    corpus="$build/fuzz-corpus/$name"
    log="$build/fuzz-$name.log"
    mkdir -p "$corpus"
    echo "fuzz: $name for $seconds s (log in $log)"
    "$binary" "${options[@]}" -artifact_prefix="$build/fuzz-findings/$name-" \
        "$corpus" "tests/fuzz/corpus/$name" >"$log" 2>&1
    status=$?
    runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$')
    findings=$(find "$build/fuzz-findings" -name "$name-*" | wc -l)
    summary+=("$name: ${runs:-?} executions, $(find "$corpus" -type f | wc -l) inputs in the corpus, exit $status, $findings findings")
    if [ "$status" -ne 0 ]; then
        failed=1
        tail -n 40 "$log" >&2
    fi
done

printf 'fuzz: %s\n' "${summary[@]}"
exit $failed
