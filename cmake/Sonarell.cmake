# Shared build settings for every target of the project.

add_library(sonarell_warnings INTERFACE)
target_compile_options(sonarell_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(SONARELL_WERROR)
  target_compile_options(sonarell_warnings INTERFACE -Werror)
endif()

# A unity build compiles each target's sources in batches, so Qt's headers are
# parsed once per batch rather than once per file: CI's cold builds turn it on
# (.ci/run); developer builds keep it off, as touching one file would compile
# its whole batch again. GCC reads the batched files as headers and would warn
# about their file-local types in coroutine frames.
option(SONARELL_UNITY_BUILD "Compile each target's sources in batches" OFF)
set(SONARELL_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per batch of a unity build")
if(SONARELL_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${SONARELL_UNITY_BATCH_SIZE})
  target_compile_options(sonarell_warnings INTERFACE -Wno-subobject-linkage)
endif()


# sonarell_add_library(name SOURCES ... [LIBS ...])
# A static library rooted at the repository so includes read "player/native_player.h".
function(sonarell_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC sonarell_warnings ${ARG_LIBS})
endfunction()

# Qt 6.4's test watchdog (QTEST_FUNCTION_TIMEOUT, 300 s unless set) is meant
# to bound each test function, but it does not start again when one function
# or data row follows another at once: its thread never sees the moment
# between them, so it ends the whole program 300 s after its first function,
# whatever CTest allows. A program that runs longer on a busy machine was
# ended in the middle of a passing row ("Test function timed out").
# sonarell_watch_tests() gives every test of the calling directory a watchdog
# just short of its CTest time-out: a hang still ends with the watchdog's
# stack trace, and no sooner than CTest would end it.
function(_sonarell_watch_directory_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(timeout)
      math(EXPR watchdog "${timeout} * 950")
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${watchdog}")
    endif()
  endforeach()
endfunction()

function(sonarell_watch_tests)
  get_property(watched DIRECTORY PROPERTY SONARELL_TESTS_WATCHED)
  if(NOT watched)
    set_property(DIRECTORY PROPERTY SONARELL_TESTS_WATCHED TRUE)
    cmake_language(DEFER CALL _sonarell_watch_directory_tests)
  endif()
endfunction()

# sonarell_add_test(name SOURCES ... [LIBS ...] [FIXTURES] [TIMEOUT s] [LABELS ...])
# A QtTest executable registered in CTest. FIXTURES makes the generated audio
# fixtures available through SONARELL_TEST_FIXTURES.
function(sonarell_add_test name)
  cmake_parse_arguments(ARG "FIXTURES" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE sonarell_warnings sonarell_testsupport Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QUICK_CONTROLS_STYLE=Material;QT_QPA_PLATFORM=offscreen;SONARELL_TEST_FIXTURES=${PROJECT_BINARY_DIR}/fixtures;SONARELL_SOURCE_DIR=${PROJECT_SOURCE_DIR};SONARELL_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED audio_fixtures)
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  sonarell_watch_tests()
endfunction()

# Link speed: a build links some 180 test programs, each against most of the
# tree's static libraries and their debug information.

# A faster linker where the compiler can use it (lld by default), else the
# compiler's own.
set(SONARELL_LINKER "lld" CACHE STRING
  "Linker given to the compiler as -fuse-ld=<name> when it accepts it; empty keeps the default")
if(SONARELL_LINKER)
  include(CheckLinkerFlag)
  string(MAKE_C_IDENTIFIER "SONARELL_HAVE_LINKER_${SONARELL_LINKER}" _sonarell_have_linker)
  check_linker_flag(CXX "-fuse-ld=${SONARELL_LINKER}" ${_sonarell_have_linker})
  if(${_sonarell_have_linker})
    add_link_options("-fuse-ld=${SONARELL_LINKER}")
  else()
    message(STATUS "Linker ${SONARELL_LINKER} not found; using the compiler's default linker")
  endif()
endif()

# Debug information can stay in .dwo files beside the objects, so links do
# not copy it into every test program. CI's cold build turns it on (.ci/run);
# it is off by default so that switching does not recompile a tree that
# ccache has already seen.
option(SONARELL_SPLIT_DWARF "Keep debug information in .dwo files beside the objects" OFF)
if(SONARELL_SPLIT_DWARF)
  add_compile_options("$<$<CONFIG:Debug,RelWithDebInfo>:-gsplit-dwarf>")
endif()
