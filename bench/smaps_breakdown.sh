#!/usr/bin/env bash
# Where a running process's memory lies: Rss and Pss (kB) of /proc/PID/smaps summed by what
# each mapping holds: one line per library or file, the heap, thread stacks, and anonymous
# mappings (which hold the other allocators' arenas, the GL driver's buffers and the
# database engine's page cache). The largest first.
#   bench/smaps_breakdown.sh PID [LINES]
set -euo pipefail
PID=$1
LINES=${2:-40}
awk '
  /^[0-9a-f]+-[0-9a-f]+ / {
    name = $6
    for (i = 7; i <= NF; ++i) name = name " " $i
    if (name == "") name = "[anonymous]"
    next
  }
  /^Rss:/ { rss[name] += $2; trss += $2 }
  /^Pss:/ { pss[name] += $2; tpss += $2 }
  END {
    for (n in rss) printf "%8d %8d  %s\n", rss[n], pss[n], n
    printf "%8d %8d  %s\n", trss, tpss, "(total)"
  }
' "/proc/$PID/smaps" | sort -rn | head -n "$((LINES + 1))" | awk 'BEGIN { printf "%8s %8s  %s\n", "Rss kB", "Pss kB", "mapping" } { print }'
