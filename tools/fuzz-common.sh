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

# One line of what a finished run reports: runs, coverage, features, corpus.
fuzz_summary() {
    local log=$1 done stats
    done=$(grep -E '^Done [0-9]+ runs' "$log" | tail -n 1)
    stats=$(grep -E '#[0-9]+.*(cov|DONE)' "$log" | tail -n 1 |
            sed -n 's/.*\(cov: [0-9]*\).*\(ft: [0-9]*\).*\(corp: [0-9]*\/[0-9]*[a-zA-Z]*\).*/\1 \2 \3/p')
    echo "${done:-no final count} ${stats}"
}
