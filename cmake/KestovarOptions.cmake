# Build-wide settings shared by every target of the project.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

option(KESTOVAR_BUILD_TESTS "Build the test suites" ON)
option(KESTOVAR_BUILD_BENCH "Build the benchmarks" ON)
option(KESTOVAR_BUILD_APP "Build the Qt program and the Qt-based libraries" ON)
option(KESTOVAR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Paths are hashed relative to the source tree, so that another checkout of the
  # same sources (a clean CI clone, a second work tree) reuses what was compiled.
  set(KESTOVAR_CCACHE ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${KESTOVAR_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KESTOVAR_CCACHE})
endif()

# LLVM's linker links the large test programs in a quarter of the GNU
# linker's time, and links were a tenth of a build. The set-up installs it.
include(CheckLinkerFlag)
# A check that failed is asked again, so that installing the package is enough.
if(NOT KESTOVAR_LINKER_LLD)
  unset(KESTOVAR_LINKER_LLD CACHE)
endif()
check_linker_flag(CXX -fuse-ld=lld KESTOVAR_LINKER_LLD)
if(NOT KESTOVAR_LINKER_LLD)
  message(FATAL_ERROR "The linker ld.lld is missing: install the package lld (scripts/setup.sh does).")
endif()
add_link_options(-fuse-ld=lld)

# Results must not depend on the compiler's choice to fuse multiply-adds.
add_compile_options(-ffp-contract=off -fno-fast-math -Wall -Wextra)

# The test command's builds fail on any warning, so that a new one stops CI
# where it arose; the run command's build does not, so that a newer compiler's
# new warnings never keep a student from the program.
option(KESTOVAR_WERROR "Treat every compiler warning as an error" OFF)
if(KESTOVAR_WERROR)
  add_compile_options(-Werror)
endif()

if(KESTOVAR_SANITIZE)
  # -O1 keeps the window suites and the engine runs of the sanitizer pass quick
  # enough; the checks and the stack traces stay whole. -g1 keeps what a stack
  # trace needs (functions and lines) and drops the types and variables of full
  # debug information, which cost most of the build's time.
  add_compile_options(-O1 -g1 -fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The test command builds this with clang; some of clang's ways differ.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(KESTOVAR_CLANG_SANITIZE ON)
    # clang's check of calls through function pointers gives every function
    # type a type_info, which the libraries then export; GCC has no such check.
    add_compile_options(-fno-sanitize=function)
    # The code asks for the macro by which GCC names the sanitizer of a build
    # (a report then goes straight to the error output, the long runs are cut
    # short); clang 14 does not define it.
    add_compile_definitions(__SANITIZE_ADDRESS__=1)
  endif()
endif()

# kestovar_glob_sources(<var> [folders...]): the C and C++ sources of the given
# folders (not recursive), so that adding a unit needs no CMake change.
function(kestovar_glob_sources var)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND result ${found})
  endforeach()
  set(${var} ${result} PARENT_SCOPE)
endfunction()

# The fuzz build (clang only): every library gets the fuzzer's coverage and the
# address and undefined-behaviour checks; the targets themselves are in tests/fuzz.
option(KESTOVAR_FUZZ "Build the libFuzzer targets of the readers (clang)" OFF)
if(KESTOVAR_FUZZ)
  # A finding's stack trace needs functions and lines only (-g1); -O1 builds
  # in half the time of -O2 and keeps the targets' pace.
  add_compile_options(-O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=address,undefined)
endif()

# kestovar_no_undefined(<shared library>): the library links only where every
# symbol it uses is found, so that a missing one fails the build, not the
# program's start. clang links its sanitizer runtimes into the executable
# alone, so the fuzz build and a sanitizer build with clang leave their
# symbols to it.
function(kestovar_no_undefined target)
  if(NOT KESTOVAR_FUZZ AND NOT KESTOVAR_CLANG_SANITIZE)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

option(KESTOVAR_TSAN "Build with ThreadSanitizer (for the calculation thread's tests)" OFF)
if(KESTOVAR_TSAN)
  # A report needs functions and lines only (-g1), not types and variables.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=thread)
endif()

# The program's libraries and the test programs compile their sources in
# batches of this many to one unit (0: each file on its own): most of a unit's
# time goes to the Qt, GoogleTest and standard headers, which a batch reads
# once. The engine compiles file by file (see korvane/CMakeLists.txt).
set(KESTOVAR_UNITY_BATCH 8 CACHE STRING "Sources compiled together in one unit (0: none)")
if(KESTOVAR_UNITY_BATCH GREATER 0)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KESTOVAR_UNITY_BATCH})
endif()

# The test command runs each test program as a whole, in this many shards,
# instead of one process per case (see kestovar_discover_tests).
option(KESTOVAR_TEST_WHOLE_PROGRAMS "Register each test program as a whole, not case by case" OFF)
set(KESTOVAR_TEST_SHARDS 4 CACHE STRING "Shards of a test program registered as a whole")

# kestovar_line_tables_only(<target>): debug information of functions and lines
# only (-g1) in a RelWithDebInfo build, enough for backtraces and a debugger's
# stepping. For the test and benchmark programs: the program and its libraries
# keep their full debug information.
function(kestovar_line_tables_only target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-g1>)
endfunction()

# kestovar_unoptimised_test(<target>): a test program compiled without
# optimisation (-O0) in the main and the AddressSanitizer builds, where its
# units then take a third and a half less compile time. What a test calls (the
# libraries, the program) keeps the build's optimisation, and no case times
# itself: the benchmarks time the code. The ThreadSanitizer build keeps its
# level, as the worker's tests there run the most threads.
function(kestovar_unoptimised_test target)
  if(NOT KESTOVAR_TSAN AND NOT KESTOVAR_FUZZ)
    target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo,Debug>:-O0>)
  endif()
endfunction()
