# Writes Doxygen's own HTML page header without its scripts (jquery.js and
# dynsections.js), which the plain pages of the reference do not need: so no
# copy of a JavaScript library is installed.
# Usage: cmake -DDOXYGEN=... -DOUT=.../header.html -P header.cmake
get_filename_component(folder ${OUT} DIRECTORY)
execute_process(COMMAND ${DOXYGEN} -w html ${OUT}.full ${folder}/footer.unused ${folder}/style.unused
    WORKING_DIRECTORY ${folder} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${DOXYGEN} -w html: ${failed}")
endif()
file(READ ${OUT}.full text)
string(REGEX REPLACE "<script type=\"text/javascript\" src=\"\\$relpath\\^[a-z]+\\.js\"></script>\n" "" text "${text}")
if(text MATCHES "\\.js\"")
    message(FATAL_ERROR "Doxygen's page header still loads a script")
endif()
file(WRITE ${OUT} "${text}")
