# Writes db/schema.sql into a C++ source as bytes, with the version its SCHEMAVERSION row
# gives, so that the upgrade at connect takes its objects from the very script that makes a
# new database. Run by the build: cmake -DSCHEMA=... -DOUT=... -P EmbedSchema.cmake
file(READ ${SCHEMA} text)
string(REGEX MATCH "INSERT INTO SCHEMAVERSION \\(ID, VERSION\\) VALUES \\(1, ([0-9]+)\\)" found "${text}")
if(NOT found)
  message(FATAL_ERROR "${SCHEMA}: no version row (INSERT INTO SCHEMAVERSION (ID, VERSION) VALUES (1, n))")
endif()
set(version ${CMAKE_MATCH_1})
file(READ ${SCHEMA} hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT}.tmp "// Made by the build from db/schema.sql; not edited by hand.
#include \"core/data/Undbupgrade.h\"

namespace {
const unsigned char kScript[] = {
${bytes}
};
} // namespace

const int kSchemaVersion = ${version};

QByteArray SchemaScript()
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(kScript), ${size});
}
")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
