#!/usr/bin/env bash
# The cost of a whole patch run against the physical limit of its job. A generated VB-like
# program (a PE with a VB header, forms in .data and code-like bytes with pattern records and
# constants in .text) is patched by `varnelle-cli patch --pattern --basic` in a fresh folder;
# in the same round the same file is written and flushed three times with dd (the three
# copies a run writes: backup, working copy, patched program). Rounds alternate the two so
# that both see the same disk and cache. Reports per round and the medians: the patch's wall
# time, the dd time, their ratio and the patch process's peak resident memory.
#   bench/patch_cost.sh VARNELLE_CLI VARNELLE_FIXTURE [SIZE_MIB=64] [ROUNDS=3] [PATCH OPTIONS...]
# Goals: patch <= 2 x dd; peak memory <= 2 x file + 64 MiB.
set -euo pipefail
cli=$(realpath "${1:?varnelle-cli}")
fixture=$(realpath "${2:?varnelle-fixture}")
size=${3:-64}
rounds=${4:-3}
shift $(($# < 4 ? $# : 4))
options=("$@")
[[ ${#options[@]} -gt 0 ]] || options=(--pattern --basic)

work=$(mktemp -d "${TMPDIR:-/tmp}/patch-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$fixture" vbforms "$work/Big.exe" "$size"
bytes=$(stat -c %s "$work/Big.exe")
echo "target: $bytes bytes; patch options: ${options[*]}"
printf '%-6s %10s %10s %7s %12s %s\n' round "patch s" "dd x3 s" ratio "peak MiB" status

now() { date +%s.%N; }
patchTimes=() ddTimes=() peaks=()
for round in $(seq "$rounds"); do
  rm -rf "$work/run" "$work/dd"
  mkdir "$work/run" "$work/dd"
  cp "$work/Big.exe" "$work/run/Big.exe"
  sync
  start=$(now)
  for copy in 1 2 3; do
    dd if="$work/Big.exe" of="$work/dd/copy$copy" bs=4M conv=fsync status=none
  done
  ddTime=$(echo "$(now) - $start" | bc -l)
  rm -rf "$work/dd"
  sync
  status=0
  /usr/bin/time -f '%e %M' -o "$work/time" "$cli" patch "${options[@]}" "$work/run/Big.exe" \
    >"$work/out" 2>&1 || status=$?
  read -r patchTime peakKiB < <(tail -n 1 "$work/time")
  peak=$((peakKiB / 1024))
  ratio=$(echo "$patchTime / $ddTime" | bc -l)
  printf '%-6s %10.2f %10.2f %7.1f %12d %s\n' "$round" "$patchTime" "$ddTime" "$ratio" "$peak" "$status"
  patchTimes+=("$patchTime") ddTimes+=("$ddTime") peaks+=("$peak")
done
[[ $status -eq 0 ]] || { echo "the last patch run failed:"; tail -5 "$work/out"; }

median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
patchMedian=$(median "${patchTimes[@]}")
ddMedian=$(median "${ddTimes[@]}")
peakMedian=$(median "${peaks[@]}")
fileMiB=$((bytes / 1048576))
printf 'median: patch %.2f s, dd x3 %.2f s, ratio %.1f (goal <= 2); peak %d MiB (goal <= %d MiB)\n' \
  "$patchMedian" "$ddMedian" "$(echo "$patchMedian / $ddMedian" | bc -l)" "$peakMedian" \
  $((2 * fileMiB + 64))
