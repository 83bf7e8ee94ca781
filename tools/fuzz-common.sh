# Sourced by tools/run-fuzz and tools/fuzz-long: builds the fuzz preset and names its targets.
# A target may give its longest input in a line "// fuzz max_len: N" of its source; else 4096.

fuzz_build() {
    cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$(nproc)"
}

# The targets, one a line (written by fuzz/CMakeLists.txt at configure time).
fuzz_targets() {
    grep -v '^$' build/fuzz/fuzz-targets.txt
}

fuzz_binary() { echo "build/fuzz/fuzz/$1"; }

# fuzz/corpus/<reader>/ for the target <reader>_fuzz.
fuzz_seeds() { echo "fuzz/corpus/${1%_fuzz}"; }

fuzz_max_len() {
    local n
    n=$(sed -n 's|^// fuzz max_len: *\([0-9][0-9]*\).*|\1|p' "fuzz/$1.cpp" | head -n 1)
    echo "${n:-4096}"
}

# fuzz_start <binary> <target> <work folder> <libFuzzer options...>: runs the target in the
# background on <work>/corpus (new inputs go there) and its seeds, findings in <work>/, the log in
# <work>/log, with the limits every run shares; its process id is appended to fuzz_pids.
fuzz_pids=()
fuzz_start() {
    local binary=$1 t=$2 work=$3
    shift 3
    mkdir -p "$work/corpus"
    "$binary" "$@" -timeout=10 -rss_limit_mb=2048 -max_len="$(fuzz_max_len "$t")" -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/corpus" "$(fuzz_seeds "$t")" >"$work/log" 2>&1 &
    fuzz_pids+=($!)
}

# One line of what a finished run reports: runs, coverage, features, corpus.
fuzz_summary() {
    local log=$1 done stats
    done=$(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1)
    stats=$(grep -E '#[0-9]+.*(cov|DONE)' "$log" | tail -n 1 |
            sed -n 's/.*\(cov: [0-9]*\).*\(ft: [0-9]*\).*\(corp: [0-9]*\/[0-9]*[a-zA-Z]*\).*/\1 \2 \3/p')
    echo "${done:-no final count} ${stats}"
}
