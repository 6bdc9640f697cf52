# Builds the empty main database "tarnwickdb.fdb" from db/schema.sql with isql-fb.
find_program(ISQL_FB NAMES isql-fb isql PATHS /usr/bin /usr/lib/x86_64-linux-gnu/firebird/3.0/bin)
if(NOT ISQL_FB)
  message(FATAL_ERROR "isql-fb not found: run scripts/install-deps.sh")
endif()

# The delivered admin row's password hash is made at build time with a random salt, so no
# two installations share it.
add_executable(tarnwick_password_hash ${CMAKE_SOURCE_DIR}/tools/passwordhash/main.cpp
               ${CMAKE_SOURCE_DIR}/src/core/users/Unpassword.cpp)
tarnwick_include_root(tarnwick_password_hash core/users/Unpassword.h)
target_link_libraries(tarnwick_password_hash PRIVATE Qt6::Core Qt6::Network)
# It builds a unit of the program: the same warnings, and in the house checks the same stop.
target_compile_options(tarnwick_password_hash PRIVATE -Wall -Wextra -Wpedantic
                       $<$<BOOL:${TARNWICK_WARNINGS_AS_ERRORS}>:-Werror>)

set(TARNWICK_EMPTY_DB ${CMAKE_BINARY_DIR}/db/tarnwickdb.fdb)
add_custom_command(
  OUTPUT ${TARNWICK_EMPTY_DB}
  COMMAND ${CMAKE_COMMAND} -DISQL=${ISQL_FB} -DSCHEMA=${CMAKE_SOURCE_DIR}/db/schema.sql
          -DOUT=${TARNWICK_EMPTY_DB} -DHASHER=$<TARGET_FILE:tarnwick_password_hash> -P ${CMAKE_SOURCE_DIR}/cmake/MakeDatabase.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/db/schema.sql ${CMAKE_SOURCE_DIR}/cmake/MakeDatabase.cmake tarnwick_password_hash
  COMMENT "Creating the empty tarnwickdb.fdb from db/schema.sql"
  VERBATIM)

# The tests' copy: the same schema, its admin hash made with a small iteration count so that
# logging in as the delivered admin costs the suite next to nothing (the test programs make
# their own hashes with that count too; one test keeps the real count).
set(TARNWICK_TEST_HASH_ITERATIONS 1000)
set(TARNWICK_TEST_EMPTY_DB ${CMAKE_BINARY_DIR}/db/test/tarnwickdb.fdb)
add_custom_command(
  OUTPUT ${TARNWICK_TEST_EMPTY_DB}
  COMMAND ${CMAKE_COMMAND} -DISQL=${ISQL_FB} -DSCHEMA=${CMAKE_SOURCE_DIR}/db/schema.sql
          -DOUT=${TARNWICK_TEST_EMPTY_DB} -DHASHER=$<TARGET_FILE:tarnwick_password_hash>
          -DHASH_ITERATIONS=${TARNWICK_TEST_HASH_ITERATIONS} -P ${CMAKE_SOURCE_DIR}/cmake/MakeDatabase.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/db/schema.sql ${CMAKE_SOURCE_DIR}/cmake/MakeDatabase.cmake tarnwick_password_hash
  COMMENT "Creating the tests' empty tarnwickdb.fdb from db/schema.sql"
  VERBATIM)
add_custom_target(empty_database ALL DEPENDS ${TARNWICK_EMPTY_DB} ${TARNWICK_TEST_EMPTY_DB})
