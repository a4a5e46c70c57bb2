# Compares the names a built library exports with the functions its public
# header declares: the same names, undecorated, none missing, none extra.
#
#   cmake -DHEADER=QDX5100_IO.h -DLIBRARY=<file> -DFORMAT=pe|elf
#         -DTOOL=<objdump for pe, nm for elf> -DEXPECTED_COUNT=<n>
#         -P check_exports.cmake

foreach(var HEADER LIBRARY FORMAT TOOL EXPECTED_COUNT)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

# Every declaration begins a line with the export macro, and the name is the
# word before the first parenthesis.
file(STRINGS ${HEADER} declarations REGEX "^QDX5100_IO_API ")
set(declared)
foreach(line IN LISTS declarations)
    if(NOT line MATCHES "^QDX5100_IO_API [^(]*[ *]([A-Za-z_][A-Za-z0-9_]*)[ ]*\\(")
        message(FATAL_ERROR "cannot read the declaration: ${line}")
    endif()
    list(APPEND declared ${CMAKE_MATCH_1})
endforeach()
list(LENGTH declared count)
if(NOT count EQUAL EXPECTED_COUNT)
    message(FATAL_ERROR "${HEADER} declares ${count} functions, not ${EXPECTED_COUNT}")
endif()

if(FORMAT STREQUAL "pe")
    set(command ${TOOL} -p ${LIBRARY})
elseif(FORMAT STREQUAL "elf")
    set(command ${TOOL} -D --defined-only ${LIBRARY})
else()
    message(FATAL_ERROR "FORMAT must be pe or elf, not ${FORMAT}")
endif()
execute_process(COMMAND ${command}
    OUTPUT_VARIABLE dump RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${command} failed: ${errors}")
endif()
string(REPLACE "\n" ";" dump_lines "${dump}")

set(exported)
if(FORMAT STREQUAL "pe")
    # The export directory's name table: "\t[   0] Name" lines after its
    # heading, up to the next blank line.
    set(in_table FALSE)
    foreach(line IN LISTS dump_lines)
        if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
            set(in_table TRUE)
        elseif(in_table AND line MATCHES "^\t\\[ *[0-9]+\\] (.+)$")
            list(APPEND exported ${CMAKE_MATCH_1})
        elseif(in_table)
            break()
        endif()
    endforeach()
else()
    # "<address> <type> <name>", every defined dynamic symbol.
    foreach(line IN LISTS dump_lines)
        if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ ]+)$")
            list(APPEND exported ${CMAKE_MATCH_1})
        endif()
    endforeach()
endif()

set(missing ${declared})
if(exported)
    list(REMOVE_ITEM missing ${exported})
endif()
set(extra ${exported})
list(REMOVE_ITEM extra ${declared})
list(LENGTH exported exported_count)
if(missing OR extra OR NOT exported_count EQUAL count)
    list(JOIN missing " " missing)
    list(JOIN extra " " extra)
    message(FATAL_ERROR "${LIBRARY} exports ${exported_count} names, the header "
        "declares ${count}.\n  missing: ${missing}\n  extra: ${extra}")
endif()
message(STATUS "${LIBRARY}: exactly the ${count} declared names")
