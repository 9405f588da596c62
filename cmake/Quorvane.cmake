# Helpers shared by every subsystem's CMakeLists.txt.

# Warnings of every target of the project; QV_WERROR makes them errors.
set(QV_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor)
if(QV_WERROR)
  list(APPEND QV_WARNINGS -Werror)
  # GCC 12 at -O3 warns of overlapping copies inside std::string's own
  # assignment and insertion (-Wrestrict) where none can occur; the warning
  # stays, but does not fail an optimised build.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND QV_WARNINGS -Wno-error=restrict)
  endif()
endif()

# Test programs (tests, fuzz drivers) are built without optimisation, which
# compiles them about three times faster: what they test is the libraries,
# which keep the build's own optimisation.
set(QV_TEST_OPTIONS -O0)

# qv_library(NAME [DEPS ...] [EXCEPT FILE ...]): a static library of every
# .cpp file in the calling folder but the EXCEPT files, which the caller
# compiles apart. Headers are included as "subsystem/File.h", but a library
# does not see the whole source tree: its include path holds its own folder
# and, through the libraries it links, theirs, so an include that the layers
# forbid (an engine file including the chart, a subsystem including
# another, anything below the windows including Qt's halves) fails to
# compile. Each library's folder is a symbolic link in a directory of its
# own under the build tree (include/NAME/<folder> -> the source folder).
# A subfolder with a CMakeLists.txt of its own is another library (a
# subsystem's qt/ half, the data sheet's app/spread) and is not part of this
# one's folder: such a folder becomes a directory of links to each of its
# other entries, made anew when an entry comes or goes, so that a core
# reaches its Qt half, and the windows the data sheet, only by linking it.
function(qv_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCEPT")
  set(deps ${arg_UNPARSED_ARGUMENTS})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(own ${CMAKE_BINARY_DIR}/include/${name})
  set(link ${own}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(GLOB subfolders LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  if(subfolders)
    # Only the links go: file(REMOVE) takes a link, not what it points to.
    if(IS_SYMLINK ${link})
      file(REMOVE ${link})
    elseif(IS_DIRECTORY ${link})
      file(GLOB old LIST_DIRECTORIES true ${link}/*)
      if(old)
        file(REMOVE ${old})
      endif()
    endif()
    file(MAKE_DIRECTORY ${link})
    list(TRANSFORM subfolders REPLACE "/CMakeLists.txt$" "")
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(entry IN LISTS entries)
      if(NOT entry IN_LIST subfolders)
        get_filename_component(entry_name ${entry} NAME)
        file(CREATE_LINK ${entry} ${link}/${entry_name} SYMBOLIC)
      endif()
    endforeach()
  else()
    if(IS_DIRECTORY ${link} AND NOT IS_SYMLINK ${link})
      file(GLOB old LIST_DIRECTORIES true ${link}/*)
      if(old)
        file(REMOVE ${old})
      endif()
      file(REMOVE_RECURSE ${link})
    endif()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${link} SYMBOLIC)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(TRANSFORM arg_EXCEPT PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(srcs AND arg_EXCEPT)
    list(REMOVE_ITEM srcs ${arg_EXCEPT})
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${own})
    target_compile_options(${name} PRIVATE ${QV_WARNINGS})
    if(deps)
      target_link_libraries(${name} PUBLIC ${deps})
    endif()
  else()
    # A subsystem without sources yet: headers only.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${own})
    if(deps)
      target_link_libraries(${name} INTERFACE ${deps})
    endif()
  endif()
endfunction()

# qv_qt_subdirectory(): adds the calling folder's qt/ subfolder (a
# subsystem's Qt widget half, or the Qt-dependent tests of a subsystem) when
# the GUI is built and the folder has a CMakeLists.txt.
function(qv_qt_subdirectory)
  if(QV_BUILD_GUI AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/qt/CMakeLists.txt)
    add_subdirectory(qt)
  endif()
endfunction()

# QV_TEST_FILES: the test files to build, each as its path below tests/
# without ".cpp" (engine/test_search_run) or as every file of a folder
# (platform/*); empty, every test file. Only the test folders it names are
# added (and tests/main). The ThreadSanitizer build
# (scripts/test-thread-sanitized.sh) builds only the files whose tests it
# runs.
set(QV_TEST_FILES "" CACHE STRING "Test files to build (folder/test_x or folder/*); empty: all")

# qv_test_file_wanted(FILE VAR): VAR is true when the test file FILE
# (test_x) of the calling folder is built.
function(qv_test_file_wanted file var)
  set(wanted TRUE)
  if(QV_TEST_FILES)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT "${folder}/${file}" IN_LIST QV_TEST_FILES AND NOT "${folder}/*" IN_LIST QV_TEST_FILES)
      set(wanted FALSE)
    endif()
  endif()
  set(${var} ${wanted} PARENT_SCOPE)
endfunction()

# qv_tests(PREFIX [DEPS ...]): one test program of all the test_*.cpp files
# in the calling folder, PREFIX_tests, linked with the shared test main
# (tests/main) and the given libraries: one link a folder instead of one a
# file. Each file stays one CTest test, PREFIX.test_name, run as a process
# of its own with --test-file=test_name.cpp (only that file's tests), so
# files run side by side as before and the tests of a file one after the
# other in one process. Tests run with the offscreen Qt platform, with
# settings, cache and data folders of each file its own, and know the
# source folder (QV_SOURCE_DIR), their data folder (QV_TEST_DATA_DIR) and
# their build folder (QV_BINARY_DIR). Tests in a qt/ folder also find the
# test-support headers of the folder above (tests/<subsystem>/). As the
# files of a folder link together, a file keeps its helpers in an anonymous
# namespace and names its test suites apart from the other files'.
function(qv_tests prefix)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  set(tests)
  foreach(t IN LISTS all)
    get_filename_component(n ${t} NAME_WE)
    qv_test_file_wanted(${n} wanted)
    if(wanted)
      list(APPEND tests ${t})
    endif()
  endforeach()
  if(NOT tests)
    set_property(GLOBAL APPEND PROPERTY QV_TEST_PROGRAMS_LEFT_OUT ${prefix}_tests)
    return()
  endif()
  set(includes ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  if(folder STREQUAL "qt")
    get_filename_component(parent ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
    list(APPEND includes ${parent})
  endif()
  set(exe ${prefix}_tests)
  add_executable(${exe} ${tests})
  target_compile_options(${exe} PRIVATE ${QV_WARNINGS} ${QV_TEST_OPTIONS})
  target_include_directories(${exe} PRIVATE ${includes})
  target_compile_definitions(${exe} PRIVATE
    QV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QV_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    QV_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  target_link_libraries(${exe} PRIVATE qv_test_main ${ARGN})
  foreach(t IN LISTS tests)
    get_filename_component(n ${t} NAME_WE)
    qv_add_test_file(${prefix} ${n} ${n})
  endforeach()
endfunction()

# qv_add_test_file(PREFIX FILE NAME [VAR=VALUE ...]): the CTest test
# PREFIX.NAME that runs test file FILE (test_x, without .cpp) of the test
# program PREFIX_tests in the calling folder, with the environment of
# qv_tests and the given variables besides; none when QV_TEST_FILES leaves
# the file out.
function(qv_add_test_file prefix file name)
  qv_test_file_wanted(${file} wanted)
  if(NOT wanted)
    return()
  endif()
  add_test(NAME ${prefix}.${name} COMMAND ${prefix}_tests --test-file=${file}.cpp
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Settings, cache (built program-model libraries) and data folders of
  # each test its own, so tests running side by side never clear or
  # overwrite each other's files.
  set(env QT_QPA_PLATFORM=offscreen
          XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/xdg-config/${name}
          XDG_CACHE_HOME=${CMAKE_CURRENT_BINARY_DIR}/xdg-cache/${name}
          XDG_DATA_HOME=${CMAKE_CURRENT_BINARY_DIR}/xdg-data/${name} ${ARGN})
  set_tests_properties(${prefix}.${name} PROPERTIES TIMEOUT 600 ENVIRONMENT "${env}")
endfunction()

# qv_test_runs(TEST_PROGRAM PROGRAM ... [FOR FILE ...]): the tests of
# TEST_PROGRAM (a qv_tests program, PREFIX_tests) run the programs
# PROGRAM ... of this build (qvrun, quorvane, qvfitworker...). Building the
# test program builds them first, so that its tests never run a missing
# program or one older than the libraries it is built from; and each
# program's path reaches the tests as <PROGRAM in capitals>_PATH
# (QVRUN_PATH), so that no test names a program by a path of its own. A
# caller names only what its configuration builds (quorvane and qvsheet
# exist only with the GUI): a name that is no program at the end of the
# configuration stops it with an error, as the test program would otherwise
# be built without the program it runs. A test program that QV_TEST_FILES
# leaves out runs nothing; with FOR, the programs are those of the test
# files named (test_x), built only when QV_TEST_FILES keeps one of them.
function(qv_test_runs test_program)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FOR")
  get_property(left_out GLOBAL PROPERTY QV_TEST_PROGRAMS_LEFT_OUT)
  if(test_program IN_LIST left_out)
    return()
  endif()
  if(NOT arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qv_test_runs(${test_program}) names no program")
  endif()
  if(arg_FOR)
    set(wanted FALSE)
    foreach(file IN LISTS arg_FOR)
      if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file}.cpp)
        message(FATAL_ERROR "qv_test_runs(${test_program}): no test file ${file}.cpp")
      endif()
      qv_test_file_wanted(${file} file_wanted)
      if(file_wanted)
        set(wanted TRUE)
      endif()
    endforeach()
    if(NOT wanted)
      return()
    endif()
  endif()
  file(RELATIVE_PATH where ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  foreach(program IN LISTS arg_UNPARSED_ARGUMENTS)
    set_property(GLOBAL APPEND PROPERTY QV_TEST_RUNS "${test_program}|${program}|${where}")
  endforeach()
endfunction()

# Checks and makes, once every folder is configured (programs may come from
# folders added after the tests'), what qv_test_runs declared.
function(qv_make_test_runs)
  get_property(runs GLOBAL PROPERTY QV_TEST_RUNS)
  set(missing)
  foreach(run IN LISTS runs)
    string(REPLACE "|" ";" run "${run}")
    list(GET run 0 test_program)
    list(GET run 1 program)
    list(GET run 2 where)
    if(NOT TARGET ${test_program})
      list(APPEND missing "${where}: no test program \"${test_program}\"")
      continue()
    endif()
    set(type "")
    if(TARGET ${program})
      get_target_property(type ${program} TYPE)
    endif()
    if(NOT type STREQUAL "EXECUTABLE")
      list(APPEND missing
           "${where}: \"${test_program}\" runs \"${program}\", which is no program of this build")
      continue()
    endif()
    add_dependencies(${test_program} ${program})
    string(TOUPPER ${program} macro)
    target_compile_definitions(${test_program} PRIVATE ${macro}_PATH="$<TARGET_FILE:${program}>")
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "qv_test_runs:\n  ${text}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL qv_make_test_runs)

# qv_fuzz_target(NAME SOURCE [DEPS ...]): a fuzz target defining
# LLVMFuzzerTestOneInput. With QV_LIBFUZZER (clang) it is a libFuzzer
# program; otherwise it links a deterministic driver that feeds a fixed
# number of pseudo-random and mutated inputs, and runs as a CTest test.
# The driver (or, under libFuzzer, the seed corpus writer) is compiled once
# for every target, as an object library: its objects are linked whole, so
# that libFuzzer finds LLVMFuzzerInitialize, which nothing else refers to.
function(qv_fuzz_target name source)
  set(exe fuzz_${name})
  if(NOT TARGET qv_fuzz_driver)
    if(QV_LIBFUZZER)
      add_library(qv_fuzz_driver OBJECT ${CMAKE_SOURCE_DIR}/tests/fuzz/LibFuzzerSeeds.cpp)
      target_compile_options(qv_fuzz_driver PRIVATE -fsanitize=fuzzer ${QV_WARNINGS})
    else()
      add_library(qv_fuzz_driver OBJECT ${CMAKE_SOURCE_DIR}/tests/fuzz/StandaloneFuzzMain.cpp)
      target_compile_options(qv_fuzz_driver PRIVATE ${QV_WARNINGS} ${QV_TEST_OPTIONS})
    endif()
  endif()
  add_executable(${exe} ${source})
  target_link_libraries(${exe} PRIVATE qv_fuzz_driver)
  if(QV_LIBFUZZER)
    # The libraries carry coverage instrumentation too (see the root
    # CMakeLists.txt); the target's seeds become its starting corpus.
    target_compile_options(${exe} PRIVATE -fsanitize=fuzzer)
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    target_compile_options(${exe} PRIVATE ${QV_TEST_OPTIONS})
    add_test(NAME fuzz.${name} COMMAND ${exe})
    set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 600
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/xdg-config/${name};XDG_CACHE_HOME=${CMAKE_CURRENT_BINARY_DIR}/xdg-cache/${name}")
  endif()
  target_compile_options(${exe} PRIVATE ${QV_WARNINGS})
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${ARGN})
endfunction()
