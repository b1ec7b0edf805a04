# project_add_test(<name> LABEL <label> SOURCES <files...> LIBS <libs...> [ALONE <test>...])
# One GoogleTest program per module; every test carries its subsystem label (ctest -L <label>).
# An ALONE test measures its own waits: ctest runs it while no other test runs.
# Its main (cmake/gtest_main.cpp) answers --help and -h and refuses an option it does not know.
add_library(project_gtest_main STATIC ${CMAKE_CURRENT_LIST_DIR}/gtest_main.cpp)
target_link_libraries(project_gtest_main PUBLIC GTest::gtest)
function(project_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS;ALONE" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest project_gtest_main Threads::Threads)
  # The tests' bounded waits (testing/bounded_wait.h).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/include)
  if(T_ALONE)
    list(JOIN T_ALONE ":" alone)
    gtest_discover_tests(${name} PROPERTIES LABELS ${T_LABEL} DISCOVERY_TIMEOUT 60 TEST_FILTER "-${alone}")
    foreach(test IN LISTS T_ALONE)
      add_test(NAME ${test} COMMAND ${name} --gtest_filter=${test})
      set_tests_properties(${test} PROPERTIES LABELS ${T_LABEL} RUN_SERIAL ON)
    endforeach()
  else()
    gtest_discover_tests(${name} PROPERTIES LABELS ${T_LABEL} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
