# Common settings of every target of ours with windows: warnings, the precompiled Qt header.
function(tarnwick_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  target_compile_definitions(${target} PRIVATE QT_DISABLE_DEPRECATED_UP_TO=0x050F00)
  # Reusing the PCH needs the same Qt module defines on every target.
  target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Sql)
  if(TARGET tarnwick_pch)
    target_precompile_headers(${target} REUSE_FROM tarnwick_pch)
  endif()
endfunction()

# The same for the layers that must never see a widget: they neither link Qt Widgets nor
# reuse the widget PCH, so a widget header there does not compile.
function(tarnwick_layer_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  target_compile_definitions(${target} PRIVATE QT_DISABLE_DEPRECATED_UP_TO=0x050F00)
  target_link_libraries(${target} PRIVATE Qt6::Core)
  if(TARGET tarnwick_pch_core)
    target_precompile_headers(${target} REUSE_FROM tarnwick_pch_core)
  endif()
endfunction()

# The named files of a folder as full paths. A name without its file stops the
# configuration: a unit that went missing must never drop out of a program unnoticed.
function(tarnwick_sources out dir)
  set(result)
  foreach(name IN LISTS ARGN)
    set(path ${dir}/${name})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "Source file listed but missing: ${path}")
    endif()
    list(APPEND result ${path})
  endforeach()
  set(${out} ${${out}} ${result} PARENT_SCOPE)
endfunction()

# Collects the .cpp files of a folder (non-recursive); used for tests and benchmarks only,
# where every file is a program of its own.
function(tarnwick_glob_sources out dir)
  file(GLOB files CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${out} ${files} PARENT_SCOPE)
endfunction()
