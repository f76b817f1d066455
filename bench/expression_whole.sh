#!/usr/bin/env bash
# Times whole runs of `parse_rule expression` on generated RTL-like expressions of 1 MB and 4 MB.
#
# usage: bench/expression_whole.sh [PARSE_RULE [BASELINE_PARSE_RULE]]
#
# PARSE_RULE defaults to build/tests/parse_rule of this repository. Each size is run RUNS times
# (default 3); the script prints the median wall time, the throughput (MB = 10^6 bytes) and the largest
# peak resident memory of the runs. With a baseline binary the two are run alternately and the ratio
# baseline/new of the median times is printed too (above 1: the new binary is faster). The times are
# those of the whole process: reading the file, parsing it, and writing the tree text (to /dev/null).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runs="${RUNS:-3}"
sizes=(1000000 4000000)

die() {
  echo "expression_whole.sh: $*" >&2
  exit 2
}

if [[ ! -x /usr/bin/time ]]; then
  die "/usr/bin/time is missing (it measures peak memory); on Debian it is the package 'time'" \
    "(apt-get install time)"
fi
command -v python3 >/dev/null || die "python3 is missing"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number, not '$runs'"

[[ $# -le 2 ]] || die "usage: expression_whole.sh [PARSE_RULE [BASELINE_PARSE_RULE]]"
new="${1:-$here/../build/tests/parse_rule}"
baseline="${2:-}"
for bin in "$new" ${baseline:+"$baseline"}; do
  [[ -x "$bin" ]] || die "no parse_rule binary at $bin (build it with: cmake --build --preset default)"
done

tmp="$(mktemp -d "${TMPDIR:-/tmp}/expression_whole.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

# Checks that a binary parses the whole file: the last line of its output is "consumed SIZE".
check() {
  local bin="$1" file="$2" size="$3" last
  last="$("$bin" expression "$file" | tail -n 1)" || true
  [[ "$last" == "consumed $size" ]] || die "$bin does not parse all of $file: '$last'"
}

# One timed run; appends "seconds peak_kb" to the file $3.
timed_run() {
  local bin="$1" file="$2" out="$3" start end
  start="$(date +%s%N)"
  /usr/bin/time -f "%M" -o "$tmp/peak" "$bin" expression "$file" >/dev/null
  end="$(date +%s%N)"
  echo "$(((end - start) / 1000)) $(tail -n 1 "$tmp/peak")" >>"$out"
}

# Prints "median_seconds peak_mb" of a file of "microseconds peak_kb" lines.
summary() {
  python3 - "$1" <<'EOF'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
print("%.3f %.1f" % (statistics.median(int(r[0]) for r in rows) / 1e6, max(int(r[1]) for r in rows) / 1024))
EOF
}

echo "runs per size: $runs; new: $new${baseline:+; baseline: $baseline}"
for size in "${sizes[@]}"; do
  file="$tmp/rtl_$size.sv"
  python3 "$here/gen_rtl_expr.py" "$size" --seed 1 -o "$file"
  check "$new" "$file" "$size"
  [[ -z "$baseline" ]] || check "$baseline" "$file" "$size"
  : >"$tmp/new_$size"
  : >"$tmp/base_$size"
  for ((i = 0; i < runs; ++i)); do
    timed_run "$new" "$file" "$tmp/new_$size"
    [[ -z "$baseline" ]] || timed_run "$baseline" "$file" "$tmp/base_$size"
  done
  read -r sec peak < <(summary "$tmp/new_$size")
  mbps="$(python3 -c "print('%.2f' % ($size / 1e6 / $sec))")"
  line="$(printf '%4d MB: %8.3f s  %7s MB/s  peak %7.1f MB' "$((size / 1000000))" "$sec" "$mbps" "$peak")"
  if [[ -n "$baseline" ]]; then
    read -r base_sec base_peak < <(summary "$tmp/base_$size")
    ratio="$(python3 -c "print('%.3f' % ($base_sec / $sec))")"
    line+="$(printf '   baseline %8.3f s  peak %7.1f MB   baseline/new %s' "$base_sec" "$base_peak" "$ratio")"
  fi
  echo "$line"
done
