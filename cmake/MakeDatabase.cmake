# cmake -DISQL=... -DSCHEMA=... -DOUT=... -P MakeDatabase.cmake
# Creates OUT afresh (dialect 1, KSC_5601) and runs the schema script into it.
file(REMOVE ${OUT})
get_filename_component(outdir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${outdir})
file(READ ${SCHEMA} schema)

# The delivered admin row carries the salted hash of the default password "dovrenix";
# the program verifies it with the same scheme (pbkdf2-sha256$iterations$salt$hash).
set(ADMIN_HASH "pbkdf2-sha256$10000$5461726e7769636b2d61646d696e2d31$417a958a270f3222eef95770c4a62fe6d5ce503153ac059a96fcab9b099efe9a")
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
