# Shared build settings for every target of the project.

add_library(sonarell_warnings INTERFACE)
target_compile_options(sonarell_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)
if(SONARELL_WERROR)
  target_compile_options(sonarell_warnings INTERFACE -Werror)
endif()


# sonarell_add_library(name SOURCES ... [LIBS ...])
# A static library rooted at the repository so includes read "player/native_player.h".
function(sonarell_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC sonarell_warnings ${ARG_LIBS})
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
endfunction()
