#!/usr/bin/env bash
# Times whole runs of `kestle` on a generated file of 10,000 modules, each with a parameter port list
# and ten ANSI ports and an empty body; with RTL=1, on a file of 2,000 RTL modules with bodies
# (bench/gen_rtl_modules.py).
#
# usage: bench/design_units_whole.sh [KESTLE [BASELINE_KESTLE]]
#        RTL=1 bench/design_units_whole.sh [KESTLE [BASELINE_KESTLE]]
#
# KESTLE defaults to build/ostrel/kestle of this repository. The file is run RUNS times (default 3); the
# script prints the median wall time, the throughput (MB = 10^6 bytes) and the largest peak resident
# memory of the runs. With a baseline binary the two are run alternately and the ratio baseline/new of
# the median times is printed too (above 1: the new binary is faster). The times are those of the whole
# process: reading, preprocessing and parsing the file.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runs="${RUNS:-3}"
if [[ "${RTL:-0}" == 1 ]]; then
  count=2000
  generator=gen_rtl_modules.py
else
  count=10000
  generator=gen_modules.py
fi

die() {
  echo "design_units_whole.sh: $*" >&2
  exit 2
}

if [[ ! -x /usr/bin/time ]]; then
  die "/usr/bin/time is missing (it measures peak memory); on Debian it is the package 'time'" \
    "(apt-get install time)"
fi
command -v python3 >/dev/null || die "python3 is missing"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number, not '$runs'"

[[ $# -le 2 ]] || die "usage: design_units_whole.sh [KESTLE [BASELINE_KESTLE]]"
new="${1:-$here/../build/ostrel/kestle}"
baseline="${2:-}"
for bin in "$new" ${baseline:+"$baseline"}; do
  [[ -x "$bin" ]] || die "no kestle binary at $bin (build it with: cmake --build --preset default)"
done

tmp="$(mktemp -d "${TMPDIR:-/tmp}/design_units_whole.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

file="$tmp/modules.sv"
python3 "$here/$generator" "$count" --seed 1 -o "$file"
size="$(wc -c <"$file")"

# Checks that a binary parses the file.
check() {
  local bin="$1" out
  out="$("$bin" "$file")" || true
  [[ "$out" == "parse succeeded: \"$file\"" ]] || die "$bin does not parse $file: '$out'"
}

# One timed run; appends "microseconds peak_kb" to the file $2.
timed_run() {
  local bin="$1" out="$2" start end
  start="$(date +%s%N)"
  /usr/bin/time -f "%M" -o "$tmp/peak" "$bin" "$file" >/dev/null
  end="$(date +%s%N)"
  echo "$(((end - start) / 1000)) $(tail -n 1 "$tmp/peak")" >>"$out"
}

# Prints "median_seconds peak_mb" of a file of "microseconds peak_kb" lines.
summary() {
  python3 - "$1" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
print("%.3f %.1f" % (statistics.median(int(r[0]) for r in rows) / 1e6, max(int(r[1]) for r in rows) / 1024))
PY
}

echo "runs: $runs; $count modules ($generator), $size bytes; new: $new${baseline:+; baseline: $baseline}"
check "$new"
[[ -z "$baseline" ]] || check "$baseline"
: >"$tmp/new"
: >"$tmp/base"
for ((i = 0; i < runs; ++i)); do
  timed_run "$new" "$tmp/new"
  [[ -z "$baseline" ]] || timed_run "$baseline" "$tmp/base"
done
read -r sec peak < <(summary "$tmp/new")
mbps="$(python3 -c "print('%.2f' % ($size / 1e6 / $sec))")"
line="$(printf '%8.3f s  %7s MB/s  peak %7.1f MB' "$sec" "$mbps" "$peak")"
if [[ -n "$baseline" ]]; then
  read -r base_sec base_peak < <(summary "$tmp/base")
  ratio="$(python3 -c "print('%.3f' % ($base_sec / $sec))")"
  line+="$(printf '   baseline %8.3f s  peak %7.1f MB   baseline/new %s' "$base_sec" "$base_peak" "$ratio")"
fi
echo "$line"
