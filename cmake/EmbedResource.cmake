# Script mode (cmake -P): writes one embedded resource as a C++ source file.
#   -DINPUT=<file> -DIDENTIFIER=<name> -DHEADER=<generated header> -DOUTPUT=<.cpp>
# The bytes become a char array named IDENTIFIER with its size in IDENTIFIERSize;
# a zero follows the data (not counted) so text resources can be read as C strings.

foreach(var INPUT IDENTIFIER HEADER OUTPUT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "EmbedResource.cmake needs -D${var}=...")
    endif()
endforeach()

if(NOT EXISTS "${INPUT}")
    message(FATAL_ERROR "Resource file not found: ${INPUT}")
endif()

file(SIZE "${INPUT}" size)
file(READ "${INPUT}" hex HEX)

# Sixteen bytes per line keeps the generated file readable and the lines short.
string(REGEX REPLACE "([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])"
       "\\1\n" hex "${hex}")
# Character literals rather than numbers: valid whether plain char is signed or not.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")

file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.
#include \"${HEADER}\"

namespace EmbeddedResources
{
const char ${IDENTIFIER}[] = {
${bytes}'\\0' };

const int ${IDENTIFIER}Size = ${size};
}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
