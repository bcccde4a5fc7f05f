# Shared by scripts/run, scripts/test and scripts/bench: install what is missing, configure, build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# SANITIZE=address,undefined or SANITIZE=thread builds in its own folder (build-address-undefined...).
SANITIZE="${SANITIZE:-}"
if [ -n "$SANITIZE" ]; then
  BUILD_DIR="${BUILD_DIR:-$ROOT/build-${SANITIZE//,/-}}"
else
  BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
fi
# Parallel jobs: one a core, held to what the memory available at the start holds (other
# builds on the machine included). The heaviest compile job (a scene test source) peaks near
# 500 MB, 750 MB under the sanitizers (/usr/bin/time -v); each figure below doubles that, for
# the links and tests that run beside the compiles. A sanitizer build
# at one job a core was killed for memory on a 24 GB machine. VIREO_JOB_MB sets another
# figure, JOBS the count itself.
default_jobs() {
  local cores available per_job jobs
  cores="$(nproc)"
  available="$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo 2>/dev/null || true)"
  if [ -n "${VIREO_JOB_MB:-}" ]; then
    per_job="$VIREO_JOB_MB"
  elif [ -n "$SANITIZE" ]; then
    per_job=1536
  else
    per_job=1024
  fi
  jobs="$cores"
  if [ -n "$available" ] && [ "$available" -gt 0 ]; then
    jobs=$(( available / per_job ))
    [ "$jobs" -gt "$cores" ] && jobs="$cores"
    [ "$jobs" -lt 1 ] && jobs=1
    [ "$jobs" -lt "$cores" ] && echo "jobs: $jobs, as $available MB available hold (of $cores cores)" >&2
  fi
  echo "$jobs"
}
JOBS="${JOBS:-$(default_jobs)}"

install_packages() {
  local wanted=() missing=()
  while read -r line; do
    line="${line%%#*}"; line="$(echo "$line" | xargs)"
    [ -n "$line" ] && wanted+=("$line")
  done < "$ROOT/scripts/packages.txt"
  wanted+=("$@")
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages (run as root to install): ${missing[*]}" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# A new address sanitizer folder is made with clang where it is installed (and CC/CXX name
# no other compiler); SANITIZE_CLANG=0 makes it with GCC. GCC instruments the static records
# of its undefined-behaviour checks as globals of the address sanitizer (a redzone and a
# descriptor each), and its registration of each file's globals keeps every record of every
# object file linked: 58 % of a sound test executable (74 of 127 MB), against 20 % code.
# Clang, with the same checks, leaves its records out; here its address checks are calls and
# its unreached globals are dropped (cmake/Vireo.cmake): the whole address+undefined folder
# takes about 8 GB (18 GB without those two), against GCC's 33. (GCC trapping instead of
# reporting would drop the records but also the vptr check.) An existing folder keeps the
# compiler it was made with.
sanitizer_compiler_args() {
  [ "${SANITIZE_CLANG:-1}" = "1" ] || return 0
  case ",$SANITIZE," in *,address,*) ;; *) return 0 ;; esac
  [ -z "${CC:-}${CXX:-}" ] || return 0
  [ -f "$BUILD_DIR/CMakeCache.txt" ] && return 0
  command -v clang++ >/dev/null && command -v clang >/dev/null || return 0
  echo "-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++"
}

configure_and_build() {
  local extra=("$@")
  if command -v ccache >/dev/null; then
    # Paths relative to the checkout, so clones and work trees in other folders share hits.
    # The cache's folder and size stay the user's own configuration: naming the folder made
    # ccache read that folder's configuration instead, and setting a size wrote it there,
    # shrinking a cache other builds share (ccache's own default is 5 GB).
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
  fi
  local compiler
  read -r -a compiler <<< "$(sanitizer_compiler_args)"
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja "-DSANITIZE=$SANITIZE" "${compiler[@]}" "${extra[@]}" >/dev/null
  cmake --build "$BUILD_DIR" -j "$JOBS"
}

# The sanitizers' run-time options for tests under SANITIZE builds, with the suppression files
# for reports inside system libraries that no code of ours takes part in (each file says why).
export_sanitizer_options() {
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1}"
  local suppressions="$ROOT/scripts/sanitizers"
  export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export TSAN_OPTIONS="suppressions=$suppressions/tsan.supp:$TSAN_OPTIONS"
}
