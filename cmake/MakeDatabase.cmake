# cmake -DISQL=... -DSCHEMA=... -DOUT=... -DHASHER=... [-DHASH_ITERATIONS=n] -P MakeDatabase.cmake
# Creates OUT afresh (dialect 1, KSC_5601) and runs the schema script into it.
file(REMOVE ${OUT})
get_filename_component(outdir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${outdir})
file(READ ${SCHEMA} schema)

# The delivered admin row carries the salted hash of the default password "dovrenix",
# made now with a random salt by the program's own hashing (pbkdf2-sha256$iterations$salt$hash).
set(hash_args dovrenix)
if(HASH_ITERATIONS)
  list(APPEND hash_args ${HASH_ITERATIONS})
endif()
execute_process(COMMAND ${HASHER} ${hash_args} RESULT_VARIABLE hrc OUTPUT_VARIABLE ADMIN_HASH
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT hrc EQUAL 0 OR NOT ADMIN_HASH MATCHES "^pbkdf2-sha256\\$[0-9]+\\$[0-9a-f]+\\$[0-9a-f]+$")
  message(FATAL_ERROR "Making the admin password hash failed (${hrc}): ${ADMIN_HASH}")
endif()
string(REPLACE "@ADMIN_PWD_HASH@" "${ADMIN_HASH}" schema "${schema}")

set(script "${OUT}.sql")
file(WRITE ${script}
  "SET SQL DIALECT 1;\n"
  "CREATE DATABASE '${OUT}' USER 'SYSDBA' PASSWORD 'masterkey' PAGE_SIZE 8192 DEFAULT CHARACTER SET KSC_5601;\n"
  "${schema}\n")
execute_process(COMMAND ${ISQL} -q -ch UTF8 -b -i ${script}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR err MATCHES "Statement failed|SQL error|error")
  file(REMOVE ${OUT})
  message(FATAL_ERROR "Creating ${OUT} failed (${rc}):\n${out}\n${err}")
endif()
file(REMOVE ${script})
