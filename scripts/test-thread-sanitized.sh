#!/usr/bin/env bash
# Builds the test programs of the parts that start threads (the engine's
# evaluation threads and program-model worker, the shell controls' folder
# watcher, the platform core) with ThreadSanitizer in
# ./build-tsan, and runs the test files that start those threads there.
# Arguments go to CMake.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${QV_TSAN_BUILD_DIR:-$root/build-tsan}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON \
  -DQV_BUILD_GUI=OFF -DQV_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$build" -j "${QV_JOBS:-$(nproc)}" \
  --target engine_tests controls_tests platform_tests qvfitworker qvrun
cd "$build"
# The files whose tests start threads: the evaluation threads, the worker
# process and its hand-offs, the folder watcher and what refreshes from it;
# and the whole platform core, whose cross-thread post the watcher uses.
tests='^(engine\.(test_fitness_threads|test_progmode_worker|test_search_run)'
tests+='|controls\.(test_shell_change_thread|test_shell_list|test_shell_list_contents|test_shell_combo_tree)'
tests+='|platform\..*)$'
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --output-on-failure -j "${QV_JOBS:-$(nproc)}" -R "$tests"
# Of the column evaluation's tests, those that cut the rows into chunks for
# the evaluation threads (the rest run on one thread, ten times slower here).
(cd tests/engine && QT_QPA_PLATFORM=offscreen ./engine_tests \
  --gtest_filter='*ExprColumnTest.FlagsLeftSetBeforeACallAreNoFault*:*ExprColumnTest.SquaresWithoutKeptValuesAreTheSquaresOfTheKeptOnes*:*ExprColumnTest.BuffersFollowTheRowsEvaluated*')
