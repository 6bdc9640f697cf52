# Builds the empty main database "tarnwickdb.fdb" from db/schema.sql with isql-fb.
find_program(ISQL_FB NAMES isql-fb isql PATHS /usr/bin /usr/lib/x86_64-linux-gnu/firebird/3.0/bin)
if(NOT ISQL_FB)
  message(FATAL_ERROR "isql-fb not found: run scripts/install-deps.sh")
endif()

set(TARNWICK_EMPTY_DB ${CMAKE_BINARY_DIR}/db/tarnwickdb.fdb)
add_custom_command(
  OUTPUT ${TARNWICK_EMPTY_DB}
  COMMAND ${CMAKE_COMMAND} -DISQL=${ISQL_FB} -DSCHEMA=${CMAKE_SOURCE_DIR}/db/schema.sql
          -DOUT=${TARNWICK_EMPTY_DB} -P ${CMAKE_SOURCE_DIR}/cmake/MakeDatabase.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/db/schema.sql ${CMAKE_SOURCE_DIR}/cmake/MakeDatabase.cmake
  COMMENT "Creating the empty tarnwickdb.fdb from db/schema.sql"
  VERBATIM)
add_custom_target(empty_database ALL DEPENDS ${TARNWICK_EMPTY_DB})
