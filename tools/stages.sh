# Stage bookkeeping shared by ./test and .ci/run (sourced, not run). Each stage runs to its end
# whatever an earlier one gave; its wall time and outcome go to a record, and the report at the
# end lists every stage with its time, the ten slowest ctest entries and the stages that failed.
#
# KORVANTA_STAGES names the record's folder. A script that finds it set adds its stages to the
# caller's record and leaves the report to the caller (it only answers whether any failed);
# otherwise it keeps a record of its own.

if [ -n "${KORVANTA_STAGES:-}" ]; then
  stages_dir=$KORVANTA_STAGES
  stages_own=0
else
  stages_dir=$(mktemp -d)
  stages_own=1
  export KORVANTA_STAGES=$stages_dir
fi
mkdir -p "$stages_dir"
touch "$stages_dir/stages.tsv"

# ccache serves every build when it is installed, with its cache outside the clone; paths are
# taken relative to the clone, so clones and work trees share one cache. The compiler launcher
# options go to the array ccache_launcher.
ccache_launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/korvanta-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  # Precompiled headers are cached only with these.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
  ccache_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

stages_now() { echo "${EPOCHREALTIME/,/.}"; }

# stage <name> <command...>: runs the command as one stage and answers its exit status.
stage() {
  local name=$1
  shift
  echo "== $name"
  local start status=0
  start=$(stages_now)
  "$@" || status=$?
  local seconds
  seconds=$(awk -v a="$start" -v b="$(stages_now)" 'BEGIN { printf "%.1f", b - a }')
  printf '%s\t%s\t%s\n' "$name" "$status" "$seconds" >>"$stages_dir/stages.tsv"
  if [ "$status" -ne 0 ]; then
    echo "== $name FAILED (exit status $status, ${seconds} s)" >&2
  fi
  return "$status"
}

# stage_skip <name> <reason>: a stage that could not run, reported as failed.
stage_skip() {
  echo "== $1 SKIPPED: $2" >&2
  printf '%s\tskipped: %s\t-\n' "$1" "$2" >>"$stages_dir/stages.tsv"
}

# stage_ctest <name> <ctest arguments...>: a ctest run as a stage; its per-entry times are kept
# for the report.
stage_ctest() {
  local name=$1
  shift
  local log
  log="$stages_dir/ctest-$(ls "$stages_dir" | grep -c '^ctest-').log"
  echo "$name" >"$log"
  stage "$name" stages_ctest_logged "$log" "$@"
}
stages_ctest_logged() {
  local log=$1
  shift
  ctest "$@" 2>&1 | tee -a "$log"
}

# stages_report: every stage with its wall time, the ten slowest ctest entries and the failed
# stages by name; answers 1 when any stage failed. Only the record's owner reports.
stages_report() {
  if [ "$stages_own" -ne 1 ]; then
    ! awk -F'\t' '$2 != "0" { bad = 1 } END { exit !bad }' "$stages_dir/stages.tsv"
    return
  fi
  echo
  echo "== wall time of each stage ($(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
  local total
  total=$(awk -F'\t' '$3 != "-" { s += $3 } END { printf "%.1f", s }' "$stages_dir/stages.tsv")
  awk -F'\t' '{ r = $2 == "0" ? "ok" : ($2 ~ /^skipped/ ? $2 : "FAILED (" $2 ")");
                printf "  %8s s  %-45s %s\n", $3, $1, r }' "$stages_dir/stages.tsv"
  printf '  %8s s  %s\n' "$total" "in all"
  local logs=("$stages_dir"/ctest-*.log)
  if [ -e "${logs[0]}" ]; then
    echo "== the ten slowest ctest entries"
    for log in "${logs[@]}"; do
      local run
      run=$(head -n1 "$log")
      sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2\t\1\t'"$run"'/p' "$log"
    done | sort -t$'\t' -k1,1 -rn | head -n 10 |
      awk -F'\t' '{ printf "  %8.1f s  %-45s (%s)\n", $1, $2, $3 }'
  fi
  local failed
  failed=$(awk -F'\t' '$2 != "0" { printf "%s%s", sep, $1; sep = ", " }' "$stages_dir/stages.tsv")
  rm -rf "$stages_dir"
  if [ -n "$failed" ]; then
    echo "FAILED stages: $failed" >&2
    return 1
  fi
  echo "every stage passed"
}
