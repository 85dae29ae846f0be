#!/usr/bin/env bash
# Every page, the search keystrokes and start-up against their budgets on the generator's
# date-ordered file at 250, 1,000 and 4,000 contracts: bench_pages run five times at each
# size (each run the median of its own repetitions), every run printed beside the median of
# the five, with the machine's load average before each run, as Markdown tables.
# Builds nothing: build bench_pages first (cmake --build <build folder> --target bench_pages).
#
#   bench/measure_pages.sh [build folder=build] [runs=5] [repetitions=5] [history=recent]
#
# history "recent" (leases since 2022: about 40,000 payments at 1,000 contracts and 155,000
# at 4,000) is the file the budgets are stated for; "long" (since 2010) is four times longer.
set -euo pipefail

build=${1:-build}
runs=${2:-5}
repetitions=${3:-5}
history=${4:-recent}
bench="$build/bench/bench_pages"
if [[ ! -x "$bench" ]]; then
    echo "$bench is not built; build it first (cmake --build $build --target bench_pages)" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "# Pages, keystrokes and start-up (bench_pages, payments in date order)"
echo
echo "Machine: $(nproc) processors; $(uname -sr); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo

# 125, 500 and 2000 properties give 250, 1,000 and 4,000 contracts.
for properties in 125 500 2000; do
    loads=()
    for ((run = 1; run <= runs; ++run)); do
        loads+=("$(cut -d' ' -f1-3 /proc/loadavg)")
        QT_QPA_PLATFORM=offscreen "$bench" "$properties" "$repetitions" --order=date \
            --history="$history" >"$work/$(printf 'run_%03d' "$run").txt"
    done
    echo "## $(grep -m1 '^Portfolio:' "$work/run_001.txt")"
    echo
    echo "Load average (1, 5, 15 min) before each run:"
    for ((run = 1; run <= runs; ++run)); do
        echo "- run $run: ${loads[run - 1]}"
    done
    echo
    for ((run = 1; run <= runs; ++run)); do
        echo "- run $run: $(grep -m1 'search index' "$work/$(printf 'run_%03d' "$run").txt")"
    done
    echo
    # Each run's table rows are "| figure | budget | wall | CPU | met |"; the runs' wall
    # figures go side by side, then their median against the budget.
    awk -F'|' -v runs="$runs" '
        function trim(s) { gsub(/^ +| +$/, "", s); return s }
        FNR == 1 { ++file }
        /^\| / && $2 !~ /figure/ {
            name = trim($2)
            if (!(name in budget)) { order[++count] = name; budget[name] = trim($3) }
            wall[name, file] = trim($4)
        }
        END {
            printf "| figure | budget (ms) |"
            for (r = 1; r <= runs; ++r) printf " run %d (ms) |", r
            printf " median (ms) | |\n|---|---|"
            for (r = 1; r <= runs; ++r) printf "---|"
            printf "---|---|\n"
            all_met = 1
            for (i = 1; i <= count; ++i) {
                name = order[i]
                n = 0
                printf "| %s | %s |", name, budget[name]
                for (r = 1; r <= runs; ++r) {
                    value = wall[name, r]
                    printf " %s |", value
                    if (value != "") sorted[++n] = value + 0
                }
                for (a = 1; a <= n; ++a)
                    for (b = a + 1; b <= n; ++b)
                        if (sorted[b] < sorted[a]) { t = sorted[a]; sorted[a] = sorted[b]; sorted[b] = t }
                median = n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
                # A figure without a budget (the first build of a page) is printed, not judged.
                if (budget[name] == "-") {
                    printf " %.1f | not judged |\n", median
                    continue
                }
                met = median <= budget[name] + 0
                all_met = all_met && met
                printf " %.1f | %s |\n", median, met ? "met" : "NOT met"
            }
            printf "\nEvery median within its budget: %s\n", all_met ? "yes" : "NO"
        }' "$work"/run_*.txt
    echo
done
