# kr_add_test(NAME name LABEL unit|integration|ui SOURCES ... LIBS ... [RESOURCE_LOCK lock])
# One GoogleTest executable; its cases are registered with CTest under the given label. Cases that hold a
# machine-wide resource name it in RESOURCE_LOCK, so that CTest never runs two of them at once.
function(kr_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(_kr_lock)
  if(T_RESOURCE_LOCK)
    set(_kr_lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  gtest_discover_tests(${T_NAME}
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT} ${_kr_lock}
    DISCOVERY_TIMEOUT 60)
endfunction()
