#!/usr/bin/env bash
# Times whole runs of `kestle` on a generated gate-level netlist: ten cell modules and a top module with
# 100,000 instances of them, every one with named port connections (bench/gen_netlist.py).
#
# usage: bench/netlist_whole.sh [KESTLE]
#
# KESTLE defaults to build/ostrel/kestle of this repository; COUNT sets the number of instances. The
# netlist is parsed RUNS times (default 3); the script prints the median wall time, the throughput
# (MB = 10^6 bytes) and the largest peak resident memory of the runs. The times are those of the whole
# process: reading, preprocessing and parsing the file (quiet, no tree printed).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
runs="${RUNS:-3}"
count="${COUNT:-100000}"

die() {
  echo "netlist_whole.sh: $*" >&2
  exit 2
}

if [[ ! -x /usr/bin/time ]]; then
  die "/usr/bin/time is missing (it measures peak memory); on Debian it is the package 'time'" \
    "(apt-get install time)"
fi
command -v python3 >/dev/null || die "python3 is missing"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "RUNS must be a positive number, not '$runs'"
[[ "$count" =~ ^[1-9][0-9]*$ ]] || die "COUNT must be a positive number, not '$count'"
[[ $# -le 1 ]] || die "usage: netlist_whole.sh [KESTLE]"
kestle="${1:-$here/../build/ostrel/kestle}"
[[ -x "$kestle" ]] || die "no kestle binary at $kestle (build it with: cmake --build --preset default)"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/netlist_whole.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
file="$tmp/netlist.v"
python3 "$here/gen_netlist.py" "$count" --seed 1 -o "$file"
size="$(wc -c <"$file")"

# The netlist must parse: a failure is reported with kestle's own message.
if ! "$kestle" -q "$file" >"$tmp/check" 2>&1; then
  cat "$tmp/check" >&2
  die "$kestle does not parse the generated netlist"
fi

: >"$tmp/runs"
for ((i = 0; i < runs; ++i)); do
  start="$(date +%s%N)"
  /usr/bin/time -f "%M" -o "$tmp/peak" "$kestle" -q "$file" >/dev/null
  end="$(date +%s%N)"
  echo "$(((end - start) / 1000)) $(tail -n 1 "$tmp/peak")" >>"$tmp/runs"
done
python3 - "$tmp/runs" "$size" "$count" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
size, count = int(sys.argv[2]), int(sys.argv[3])
sec = statistics.median(int(r[0]) for r in rows) / 1e6
peak = max(int(r[1]) for r in rows) / 1024
print("runs: %d; %d instances, %.2f MB: %.3f s  %.2f MB/s  peak %.1f MB"
      % (len(rows), count, size / 1e6, sec, size / 1e6 / sec, peak))
PY
