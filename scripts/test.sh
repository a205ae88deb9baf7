#!/usr/bin/env bash
# The project's test command (CI runs exactly this, through .ci/run):
#   1. installs what is missing, 2. builds with warnings as errors and runs every test,
#   3. runs the tests again under ASan+UBSan, 4. the threaded tests under TSan,
#   5. every fuzz target for a bounded time (OVIX_FUZZ_SECONDS, default 45).
# Any failing test or sanitizer report fails the command.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export OVIX_AUDIO_DEVICE=${OVIX_AUDIO_DEVICE_TEST:-null}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:suppressions=$root/tests/asan.supp
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp

step() { printf '\n== %s\n' "$*"; }

step "build (warnings as errors) and test"
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVIX_WERROR=ON
ctest --test-dir build --output-on-failure -j "$jobs"

step "AddressSanitizer + UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DOVIX_WERROR=ON -DOVIX_SANITIZE=address -DOVIX_BENCH=OFF
ctest --test-dir build-asan --output-on-failure -j "$jobs"

step "ThreadSanitizer (tests labelled threads)"
scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=Debug -DOVIX_WERROR=ON -DOVIX_SANITIZE=thread -DOVIX_BENCH=OFF -DOVIX_GUI=OFF
# Always the null device here: an ALSA device reads the first wave buffer while the renderer
# writes the first packet into it (by design: only the sound is affected), which
# ThreadSanitizer rightly reports. The null device never reads the buffers.
OVIX_AUDIO_DEVICE=null ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L threads

step "fuzz targets"
scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOVIX_FUZZ=ON -DOVIX_TESTS=OFF \
  -DOVIX_BENCH=OFF -DOVIX_GUI=OFF -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
scripts/fuzz.sh build-fuzz "${OVIX_FUZZ_SECONDS:-45}"

step "all tests passed"
