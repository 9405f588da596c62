#!/usr/bin/env bash
# Builds the test files whose tests start threads (the engine's evaluation
# threads and program-model worker, the shell controls' folder watcher, the
# platform core) with ThreadSanitizer in ./build-tsan, and runs them there.
# Only those files, and the libraries they test, are built
# (QV_TEST_FILES, see cmake/Quorvane.cmake). Arguments go to CMake.
# QV_BUILD_ONLY=1 builds and runs no test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
build=${QV_TSAN_BUILD_DIR:-$root/build-tsan}
# The files whose tests start threads: the evaluation threads, the worker
# process and its hand-offs, the folder watcher and what refreshes from it;
# the whole platform core, whose cross-thread post the watcher uses; and the
# column evaluation's, of which only the tests at the end run.
files='engine/test_fitness_threads;engine/test_progmode_worker;engine/test_search_run'
files+=';engine/test_expr_column'
files+=';controls/test_shell_change_thread;controls/test_shell_list'
files+=';controls/test_shell_list_contents;controls/test_shell_combo_tree'
files+=';platform/*'
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON \
  -DQV_BUILD_GUI=OFF -DQV_BUILD_BENCH=OFF "-DQV_TEST_FILES=$files" "$@" >/dev/null
cmake --build "$build" -j "${QV_JOBS:-$(nproc)}" \
  --target engine_tests controls_tests platform_tests qvfitworker
if [ "${QV_BUILD_ONLY:-}" = 1 ]; then exit 0; fi
cd "$build"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
ctest --output-on-failure -j "${QV_JOBS:-$(nproc)}" -E '^engine\.test_expr_column$'
# Of the column evaluation's tests, those that cut the rows into chunks for
# the evaluation threads (the rest run on one thread, ten times slower here).
(cd tests/engine && QT_QPA_PLATFORM=offscreen ./engine_tests \
  --gtest_filter='*ExprColumnTest.FlagsLeftSetBeforeACallAreNoFault*:*ExprColumnTest.SquaresWithoutKeptValuesAreTheSquaresOfTheKeptOnes*:*ExprColumnTest.BuffersFollowTheRowsEvaluated*')
