# Common settings of every target of ours: warnings, the precompiled Qt header.
function(tarnwick_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  target_compile_definitions(${target} PRIVATE QT_DISABLE_DEPRECATED_UP_TO=0x050F00)
  # Reusing the PCH needs the same Qt module defines on every target.
  target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql)
  if(TARGET tarnwick_pch)
    target_precompile_headers(${target} REUSE_FROM tarnwick_pch)
  endif()
endfunction()

# Collects the .cpp files of a folder (non-recursive), skipping the ones named in EXCLUDE.
function(tarnwick_glob_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(result)
  foreach(f IN LISTS files)
    get_filename_component(name ${f} NAME)
    if(NOT name IN_LIST ARG_EXCLUDE)
      list(APPEND result ${f})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
