# Warnings for the project's own targets.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Counted objects keep their counters readable after their contents are destroyed (a dead object
  # with live weak holders); GCC must not treat stores made just before the destructor as dead.
  add_compile_options(-fno-lifetime-dse)
endif()
if(KR_DEVELOPER)
  add_compile_definitions(KR_DEVELOPER=1)
endif()
# Main-thread assertions (basic/MainThread.h): developer builds and builds with debug information, so that
# the default build's tests run them.
if(KR_DEVELOPER OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|MinSizeRel)$")
  add_compile_definitions(KR_THREAD_CHECKS=1)
endif()
