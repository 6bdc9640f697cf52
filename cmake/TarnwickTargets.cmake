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

# Each library finds the headers of ours through a folder of its own in the build tree that
# holds links to its sources (a folder of src/, or single headers), and only through the
# folders of what it links: a folder that may not include another does not find its headers
# at all, however the include is written. Entries are paths from src/.
function(tarnwick_include_root target)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(entry IN LISTS ARGN)
    set(original ${CMAKE_SOURCE_DIR}/src/${entry})
    if(NOT EXISTS ${original})
      message(FATAL_ERROR "Include root of ${target} names ${entry}, which is not in src/")
    endif()
    set(link ${root}/${entry})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    # A link left by a build of another checkout points elsewhere: make it again.
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(NOT current STREQUAL original)
        file(REMOVE ${link})
      endif()
    endif()
    if(NOT IS_SYMLINK ${link})
      file(CREATE_LINK ${original} ${link} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# Links core folders by their names: those the target's headers include PUBLIC (its users
# compile those headers too), the rest PRIVATE, so that a user of the target does not see
# the headers of every folder the target stands on.
function(tarnwick_link_core target)
  cmake_parse_arguments(arg "" "" "HEADERS;SOURCES" ${ARGN})
  set(public)
  set(private)
  foreach(f IN LISTS arg_HEADERS)
    list(APPEND public tarnwick_core_${f})
  endforeach()
  foreach(f IN LISTS arg_SOURCES)
    list(APPEND private tarnwick_core_${f})
  endforeach()
  target_link_libraries(${target} PUBLIC ${public} PRIVATE ${private})
endfunction()
