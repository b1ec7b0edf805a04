# project_pch_inputs(<donor>...): the precompiled headers of the donor targets (made through
# cmake/test_cxx.sh, which notes each header's inputs) are made again whenever one of their inputs
# changed, the system's headers included: a package upgrade leaves headers older than the header
# made from them, which ninja takes as unchanged while clang refuses the header. Before each build
# every input noted when a header was made is compared (target project_pch_inputs); a stamp touched
# then makes that header again, and only then: the stamps are by-products, looked at again after
# the check.
function(project_pch_inputs)
  set(pairs "")
  set(stamps "")
  foreach(donor IN LISTS ARGN)
    set(dir ${CMAKE_BINARY_DIR}/CMakeFiles/${donor}.dir)
    list(APPEND pairs ${dir}/cmake_pch.hxx.gch.inputs ${dir}/cmake_pch.hxx.gch.fresh)
    list(APPEND stamps ${dir}/cmake_pch.hxx.gch.fresh)
    set_source_files_properties(${dir}/cmake_pch.hxx.cxx PROPERTIES OBJECT_DEPENDS ${dir}/cmake_pch.hxx.gch.fresh)
  endforeach()
  add_custom_target(project_pch_inputs
    COMMAND python3 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pch_inputs.py check ${pairs}
    BYPRODUCTS ${stamps} VERBATIM)
endfunction()
