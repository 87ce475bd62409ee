# kr_add_test(NAME name LABEL unit|integration|ui SOURCES ... LIBS ... [RESOURCE_LOCK lock] [THREADED] [AS_PLAYER])
# One GoogleTest executable; its cases are registered with CTest under the given label. Cases that hold a
# machine-wide resource name it in RESOURCE_LOCK, so that CTest never runs two of them at once.
# THREADED marks an executable whose code runs threads of its own: its cases also carry the label "threaded",
# and the target `threaded_tests` builds all of them, which is what the ThreadSanitizer run builds and runs.
# AS_PLAYER runs each case as an ordinary user, the way a player runs the launcher (tests/support/as-player.sh:
# a user of its own, no file left that is not that user's, no process left, no password asked for).
function(kr_add_test)
  cmake_parse_arguments(T "THREADED;AS_PLAYER" "NAME;LABEL;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(_kr_lock)
  if(T_RESOURCE_LOCK)
    set(_kr_lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  # The sanitizer's suppressions reach the test and every process it starts through the environment.
  set(_kr_env)
  if(KR_SANITIZE MATCHES "thread")
    set(_kr_env ENVIRONMENT "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/races.supp:print_suppressions=0")
  elseif(KR_SANITIZE MATCHES "address")
    set(_kr_env ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/leaks.supp:print_suppressions=0")
  endif()
  if(T_AS_PLAYER)
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/support/as-player.sh)
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${_kr_lock} ${_kr_env}
    DISCOVERY_TIMEOUT 60)
  if(T_THREADED)
    # The discovered cases' properties cannot carry a list, so a second CTest script, read after the
    # discovery's, gives them both labels.
    set(_kr_script ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_threaded.cmake)
    file(WRITE ${_kr_script}
      "foreach(test IN LISTS ${T_NAME}_TESTS)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${T_LABEL};threaded\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_kr_script})
    if(NOT TARGET threaded_tests)
      add_custom_target(threaded_tests)
    endif()
    add_dependencies(threaded_tests ${T_NAME})
  endif()
endfunction()
