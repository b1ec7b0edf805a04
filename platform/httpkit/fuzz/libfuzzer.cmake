# project_add_libfuzzer(<name> LABEL <label> SOURCES <files...> INCLUDES <dirs...> CORPUS <dir>)
# With clang on the machine: builds <name> with libFuzzer, ASan and UBSan straight from the given
# sources (none of the project's g++ objects are linked in) and adds a short fuzzing session over
# the starting corpus to the tests.
# Every such program answers --help and -h, and refuses an option with two dashes.
set(_project_fuzz_options ${CMAKE_CURRENT_LIST_DIR}/fuzz_options.cpp)
function(project_add_libfuzzer name)
  cmake_parse_arguments(F "" "LABEL;CORPUS" "SOURCES;INCLUDES" ${ARGN})
  if(NOT CLANGXX_EXECUTABLE)
    return()
  endif()
  set(bin ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name})
  set(include_args)
  foreach(dir IN LISTS F_INCLUDES)
    list(APPEND include_args -I${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${bin}
    COMMAND ${CLANGXX_EXECUTABLE} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=undefined ${include_args} ${F_SOURCES} ${_project_fuzz_options} -o ${bin}
    DEPENDS ${F_SOURCES} ${_project_fuzz_options}
    COMMENT "clang: libFuzzer target ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${bin})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-work)
  add_test(NAME ${name}_prepare COMMAND ${CMAKE_COMMAND} -E make_directory ${work})
  set_tests_properties(${name}_prepare PROPERTIES FIXTURES_SETUP ${name}_dir LABELS ${F_LABEL})
  add_test(NAME ${name}_short
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            ${bin} -runs=20000 -seed=1 -max_len=8192 ${work} ${F_CORPUS})
  set_tests_properties(${name}_short PROPERTIES LABELS ${F_LABEL} FIXTURES_REQUIRED ${name}_dir)
endfunction()
