# How a plug-in is built: its class table, and frv_add_plugin, which declares a plug-in's core
# library, loadable module, resources, class table and tests in one call. Included by
# plugins/CMakeLists.txt.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(FRV_GEN_CLASSES ${PROJECT_SOURCE_DIR}/shell/framework/gen_classes.py)
set(FRV_TABLE_READER ${PROJECT_SOURCE_DIR}/cmake/tablereader.py)

# The class table of a module (classes.tsv: class id, name, attributes, list key and the rest of
# its registration, written once) generates <module>_classes.h (the class-id constants in
# `namespace`) and <module>_classes.inc (the rows of the module's ModuleClass table) for
# `target`, and (with a label) the registration test of every folder class in it.
# frv_class_table(<target> <module target> <namespace> <test label, or "" for no test>)
function(frv_class_table target module namespace label)
  set(table ${CMAKE_CURRENT_SOURCE_DIR}/classes.tsv)
  set(res ${CMAKE_CURRENT_SOURCE_DIR}/res/${module}.res.tsv)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/classes_generated)
  add_custom_command(
    OUTPUT ${out}/${module}_classes.h ${out}/${module}_classes.inc
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${Python3_EXECUTABLE} ${FRV_GEN_CLASSES} ${table} ${res} ${namespace} ${out}/${module}_classes.h
            ${out}/${module}_classes.inc
    DEPENDS ${FRV_GEN_CLASSES} ${FRV_TABLE_READER} ${table} ${res}
    COMMENT "Generating the class table of ${module}"
    VERBATIM)
  add_custom_target(${module}_classes DEPENDS ${out}/${module}_classes.h ${out}/${module}_classes.inc)
  # The desktop's run registers every module with a class table (the root's CMakeLists.txt writes
  # the list), but those frv_add_plugin names NO_DESKTOP.
  set_property(GLOBAL APPEND PROPERTY FRV_CLASS_TABLE_MODULES ${module})
  add_dependencies(${target} ${module}_classes)
  target_include_directories(${target} PUBLIC ${out})
  if(label STREQUAL "")
    return()
  endif()
  add_test(NAME ${module}_class_registration
    COMMAND sh ${PROJECT_SOURCE_DIR}/plugins/tests/class_table_test.sh $<TARGET_FILE:regsvr> $<TARGET_FILE:${module}>
            ${Python3_EXECUTABLE} ${FRV_GEN_CLASSES} ${table} ${res})
  set_tests_properties(${module}_class_registration PROPERTIES LABELS ${label})
endfunction()

# The libraries a plug-in's parts link besides their own (the desktop kit, the service interface
# and the platform), which frv_add_plugin's LIBS, TEST_LIBS, UISHOT_LIBS and BROWSER_LIBS extend.
set(FRV_PLUGIN_LIBS ferovan_items ferovan_framework frvtools telvoidl platform_shell platform_com platform_ui
  platform_registry platform_trace)
set(FRV_PLUGIN_TEST_LIBS frvtools frvtools_testing platform_com platform_registry platform_paths platform_trace
  platform_ui platform_ui_testing platform_shell platform_eventlog)
set(FRV_PLUGIN_UISHOT_LIBS frvtools frvtools_testing platform_com platform_registry platform_paths platform_trace
  platform_ui platform_ui_testing)
set(FRV_PLUGIN_BROWSER_LIBS zlt_browser ferovan_items frvtools telvoidl platform_shell platform_com platform_registry
  platform_ui platform_ui_testing platform_paths ${CMAKE_DL_LIBS})

# frv_add_plugin(<module>
#   CORE <core library> SOURCES <sources...> [LIBS <libraries...>] [INCLUDES <dirs...>]
#   [MODULE_SOURCES <sources...>] [MODULE_LIBS <libraries...>]
#   [LABEL <test label>] [NAMESPACE <namespace>] [NO_CLASSES | NO_CLASS_TEST] [NO_DESKTOP]
#   [TEST <sources...>] [TEST_LIBS <libraries...>] [TEST_INCLUDES <dirs...>]
#   [UISHOT <uishot arguments...>] [UISHOT_LIBS <libraries...>] [UISHOT_INCLUDES <dirs...>]
#   [BROWSER_TEST <sources...>] [WINDOW_TEST <sources...>] [BROWSER_MODULES <NAME target>...]
#   [BROWSER_LIBS <libraries...>]
#   [BROWSER_INCLUDES <dirs...>]
#   [REGISTRATION <checks...> | DIALOG_REGISTRATION <class id> <class name>]
#   [SCREENSHOT <test name> <modules...>])
#
# The core library (static, position-independent; what the tests and uishot link) is compiled from
# SOURCES against the kit (FRV_PLUGIN_LIBS) and LIBS, with res/<module>.res.tsv as its resource
# table and classes.tsv as its class table (namespace <module>; the registration test labelled
# LABEL unless NO_CLASS_TEST). The loadable module <module> is MODULE_SOURCES (module.cpp) over the
# core; `scripts/run desktop` registers it, unless NO_DESKTOP (a model or a test fixture). Each test
# is labelled LABEL:
#   TEST          <module>_tests, a GoogleTest program over fakes;
#   UISHOT        the fixture tests/uishot_fixture.cpp linked into uishot and its checks
#                 <module>_uishot in en, de and fr, run with these arguments;
#   BROWSER_TEST  <module>_browser_tests, the user's road in the browser on the test catalogue's
#                 offline system; each NAME target pair of BROWSER_MODULES is passed as
#                 NAME_PATH (the module itself, the catalogue, the root, list and server modules are
#                 CATALOGUE_PATH, ROOT_MODULE_PATH, LIST_MODULE_PATH, SERVER_MODULE_PATH always);
#   WINDOW_TEST   <module>_window_tests, the same road in the real window (Qt's own events on the
#                 offscreen platform), with the same module paths;
#   REGISTRATION  <module>_registration: regsvr writes the module's keys and -u removes them
#                 (tests/registration_test.sh, with these checks);
#   DIALOG_REGISTRATION  the same for a dialog module's one class (tests/dialog_registration_test.sh);
#   SCREENSHOT    the test <test name>: zltbrowser drawn offscreen with the modules registered, the
#                 case's rows of plugins/tests/screenshots.tsv checked by plugins/tests/screenshot_test.sh.
function(frv_add_plugin module)
  cmake_parse_arguments(PARSE_ARGV 1 P "NO_CLASSES;NO_CLASS_TEST;NO_DESKTOP" "CORE;LABEL;NAMESPACE"
    "SOURCES;LIBS;INCLUDES;MODULE_SOURCES;MODULE_LIBS;TEST;TEST_LIBS;TEST_INCLUDES;UISHOT;UISHOT_LIBS;UISHOT_INCLUDES;BROWSER_TEST;WINDOW_TEST;BROWSER_MODULES;BROWSER_LIBS;BROWSER_INCLUDES;REGISTRATION;DIALOG_REGISTRATION;SCREENSHOT")
  if(P_UNPARSED_ARGUMENTS OR NOT P_CORE OR NOT P_SOURCES)
    message(FATAL_ERROR "frv_add_plugin(${module}): CORE and SOURCES wanted; not understood: ${P_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT P_LABEL)
    set(P_LABEL plugins)
  endif()
  if(NOT P_NAMESPACE)
    set(P_NAMESPACE ${module})
  endif()
  if(NOT P_MODULE_SOURCES)
    set(P_MODULE_SOURCES module.cpp)
  endif()
  set(core ${P_CORE})
  if(FRV_PLUGIN_COPY)
    # A copy of a plug-in, which its own test builds and checks (plugins/tests/plugin_copy_test.sh):
    # nothing of it is registered with the other tests, the drawing tools or the desktop's run.
    set(P_NO_CLASS_TEST ON)
    set(P_NO_DESKTOP ON)
    unset(P_UISHOT)
    unset(P_BROWSER_TEST)
    unset(P_WINDOW_TEST)
    unset(P_REGISTRATION)
    unset(P_DIALOG_REGISTRATION)
    unset(P_SCREENSHOT)
    set(P_KEYWORDS_MISSING_VALUES "")
  endif()

  add_library(${core} STATIC ${P_SOURCES})
  set_target_properties(${core} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${core} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/res_generated
    ${P_INCLUDES})
  target_link_libraries(${core} PUBLIC ${FRV_PLUGIN_LIBS} ${P_LIBS})
  ui_add_resources(${core} ${module} ${CMAKE_CURRENT_SOURCE_DIR}/res/${module}.res.tsv)
  if(NOT P_NO_CLASSES)
    if(P_NO_CLASS_TEST)
      frv_class_table(${core} ${module} ${P_NAMESPACE} "")
    else()
      frv_class_table(${core} ${module} ${P_NAMESPACE} ${P_LABEL})
    endif()
  endif()

  if(P_NO_DESKTOP)
    set_property(GLOBAL APPEND PROPERTY FRV_NOT_DESKTOP_MODULES ${module})
  endif()

  add_library(${module} MODULE ${P_MODULE_SOURCES})
  target_link_libraries(${module} PRIVATE ${core} ${P_MODULE_LIBS} ${CMAKE_DL_LIBS})
  target_link_options(${module} PRIVATE -Wl,--no-undefined)

  if(P_TEST AND FRV_PLUGIN_COPY)
    add_executable(${module}_tests ${P_TEST})
    target_link_libraries(${module}_tests PRIVATE ${core} ${FRV_PLUGIN_TEST_LIBS} ${P_TEST_LIBS} GTest::gtest
      project_gtest_main Threads::Threads)
    target_include_directories(${module}_tests PRIVATE ${PROJECT_SOURCE_DIR}/shell/tools/tests ${P_TEST_INCLUDES})
  elseif(P_TEST)
    project_add_test(${module}_tests LABEL ${P_LABEL} SOURCES ${P_TEST}
      LIBS ${core} ${FRV_PLUGIN_TEST_LIBS} ${P_TEST_LIBS})
    target_include_directories(${module}_tests PRIVATE ${PROJECT_SOURCE_DIR}/shell/tools/tests ${P_TEST_INCLUDES})
    ui_add_text_check(${module}_tests ${module})
  endif()

  if(P_UISHOT AND TARGET uishot)
    find_package(GTest REQUIRED)
    add_library(${module}_uishot_fixture OBJECT tests/uishot_fixture.cpp)
    target_link_libraries(${module}_uishot_fixture PUBLIC ${core} ${FRV_PLUGIN_UISHOT_LIBS} ${P_UISHOT_LIBS}
      GTest::gtest)
    target_include_directories(${module}_uishot_fixture PRIVATE ${PROJECT_SOURCE_DIR}/shell/tools/tests
      ${P_UISHOT_INCLUDES} ${PROJECT_SOURCE_DIR}/platform/qtui/tools)
    target_link_libraries(uishot PRIVATE ${module}_uishot_fixture)
    uishot_add_checks(${module}_uishot LABEL ${P_LABEL} ARGS ${P_UISHOT})
  endif()

  # The browser's road over the scripted host, and the real window's (Qt, offscreen): the same
  # modules by their paths.
  foreach(kind browser window)
    string(TOUPPER ${kind} KIND)
    if(NOT P_${KIND}_TEST)
      continue()
    endif()
    set(t ${module}_${kind}_tests)
    set(qt)
    if(kind STREQUAL window)
      set(qt zlt_browser_qt platform_qtui_testing platform_qtui)
    endif()
    project_add_test(${t} LABEL ${P_LABEL} SOURCES ${P_${KIND}_TEST}
      LIBS ${qt} ${FRV_PLUGIN_BROWSER_LIBS} ${P_BROWSER_LIBS})
    target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/shell/browser/tests ${P_BROWSER_INCLUDES})
    set(paths CATALOGUE zlt_test_catalogue ROOT_MODULE frvtop LIST_MODULE frvlistpane SERVER_MODULE telvo3
      ${P_BROWSER_MODULES})
    set(deps ${module})
    while(paths)
      list(POP_FRONT paths name target)
      target_compile_definitions(${t} PRIVATE ${name}_PATH="$<TARGET_FILE:${target}>")
      list(APPEND deps ${target})
    endwhile()
    add_dependencies(${t} ${deps})
  endforeach()

  if(P_REGISTRATION OR "REGISTRATION" IN_LIST P_KEYWORDS_MISSING_VALUES)
    add_test(NAME ${module}_registration
      COMMAND sh ${PROJECT_SOURCE_DIR}/tests/registration_test.sh $<TARGET_FILE:regsvr> $<TARGET_FILE:${module}>
              ${P_REGISTRATION})
    set_tests_properties(${module}_registration PROPERTIES LABELS ${P_LABEL})
  endif()
  if(P_DIALOG_REGISTRATION)
    add_test(NAME ${module}_registration
      COMMAND sh ${PROJECT_SOURCE_DIR}/tests/dialog_registration_test.sh $<TARGET_FILE:regsvr> $<TARGET_FILE:${module}>
              ${P_DIALOG_REGISTRATION})
    set_tests_properties(${module}_registration PROPERTIES LABELS ${P_LABEL})
  endif()

  if(P_SCREENSHOT)
    frv_plugin_screenshot(${P_SCREENSHOT} LABEL ${P_LABEL})
  endif()
endfunction()

# frv_plugin_screenshot(<test name> <modules...> LABEL <label>): zltbrowser drawn offscreen on the
# test catalogue's systems with the modules registered, the case's rows of plugins/tests/screenshots.tsv
# checked by plugins/tests/screenshot_test.sh; zltbrowser's build builds the modules.
function(frv_plugin_screenshot name)
  cmake_parse_arguments(S "" "LABEL" "" ${ARGN})
  if(NOT TARGET zltbrowser)
    return()
  endif()
  set(modules)
  foreach(m IN LISTS S_UNPARSED_ARGUMENTS)
    list(APPEND modules $<TARGET_FILE:${m}>)
  endforeach()
  add_test(NAME ${name}
    COMMAND sh ${PROJECT_SOURCE_DIR}/plugins/tests/screenshot_test.sh ${name} $<TARGET_FILE:zltbrowser>
            $<TARGET_FILE:regsvr> ${CMAKE_BINARY_DIR}/screenshots ${CMAKE_CURRENT_BINARY_DIR}/screenshot-run
            $<TARGET_FILE:frvlistpane> $<TARGET_FILE:frvtop> $<TARGET_FILE:telvo3>
            $<TARGET_FILE:zlt_test_catalogue> ${modules})
  set_tests_properties(${name} PROPERTIES LABELS ${S_LABEL})
  add_dependencies(zltbrowser ${S_UNPARSED_ARGUMENTS})
endfunction()

# A folder plug-in built on the kit's registered-folder template: the module from module.cpp,
# res/<name>.res.tsv and classes.tsv, with the registration test of its class.
function(frv_add_registered_folder name)
  add_library(${name} MODULE module.cpp)
  target_link_libraries(${name} PRIVATE ferovan_items ferovan_framework frvtools platform_shell platform_com
    platform_ui platform_registry ${CMAKE_DL_LIBS})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  ui_add_resources(${name} ${name} ${CMAKE_CURRENT_SOURCE_DIR}/res/${name}.res.tsv)
  frv_class_table(${name} ${name} ${name} plugins)
endfunction()
