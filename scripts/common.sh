# Shared by scripts/run and scripts/test: install the Debian packages the build needs (and the
# SSH client of the QRV tunnel, and the port mapper rpcbind the simulator registers with), then
# configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(
  build-essential cmake ninja-build pkg-config python3 lld
  libgtest-dev libgmock-dev libbenchmark-dev librapidcheck-dev
  libsqlite3-dev sqlite3
  libtirpc-dev rpcsvc-proto clang libclang-rt-dev
  libcurl4-openssl-dev libpopt-dev libzip-dev libxml2-dev libssl-dev zlib1g-dev
  libmicrohttpd-dev
  libhunspell-dev hunspell-en-us hunspell-de-de hunspell-fr
  qt6-base-dev qt6-translations-l10n fonts-dejavu-core libxcb1-dev
  tzdata
  openssh-client
  rpcbind
)
# What the tests need beyond the build: the browser tests drive headless Chromium, and the web
# root's scripts are checked under node; the changed lines' style is checked with clang-format;
# the desktop runs once under a real X server (Xvfb) driven by xdotool; archives are written as
# other programs write them by the zip tool.
TEST_PACKAGES=(
  chromium chromium-driver fonts-dejavu-core nodejs clang-format xvfb xdotool zip
)

# install_packages [more packages...]: PACKAGES and the given ones that are missing.
install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# configure_and_build <build dir> [extra cmake args...]
# Line tables only (-g1): stack traces and sanitizer reports keep file and line, and the build
# tree stays a quarter of the size full debug information makes. CC and CXX, when set, name the
# tree's compilers (the project's compiler, gcc, otherwise).
configure_and_build() {
  local dir="$1"; shift
  # The code model the layer check reads (CMake's file API answers a query made before it runs).
  mkdir -p "$dir/.cmake/api/v1/query" && : >"$dir/.cmake/api/v1/query/codemodel-v2"
  local flags="-O2 -g1 -DNDEBUG" mem_kb compilers=()
  if [ -n "${CXX:-}" ]; then
    compilers=(-DCMAKE_C_COMPILER="${CC:-cc}" -DCMAKE_CXX_COMPILER="$CXX")
  fi
  # Where each build job has 3 GiB of memory or more (few cores), gcc collects its garbage less
  # often: a few per cent less compile time, at a few hundred MiB more a job.
  mem_kb=$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo 2>/dev/null) || mem_kb=0
  if [ "$(( ${mem_kb:-0} / $(nproc) ))" -ge $((3 * 1024 * 1024)) ] && [[ "${CXX:-g++}" != *clang* ]]; then
    flags+=" --param=ggc-min-expand=400 --param=ggc-min-heapsize=1048576"
  fi
  # The clang-built libFuzzer programs are a second, instrumented build of the decoders they
  # fuzz: built where the machine has four cores or more, left out with fewer (there they would
  # add a tenth to the build and its tests; the corpus replays run in every build).
  # PROJECT_LIBFUZZER=ON or OFF chooses for any machine (see .ci/run).
  local libfuzzer="${PROJECT_LIBFUZZER:-}"
  if [ -z "$libfuzzer" ]; then
    if [ "$(nproc)" -lt 4 ]; then libfuzzer=OFF; else libfuzzer=ON; fi
  fi
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compilers[@]}" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
    -DPROJECT_LIBFUZZER="$libfuzzer" "$@"
  local targets=()
  for t in "${BUILD_TARGETS[@]:-}"; do [ -n "$t" ] && targets+=(--target "$t"); done
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}
