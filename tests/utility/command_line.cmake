# The program's own options, run as a user would: with the offscreen
# platform, and with no display at all. Run with -DPROGRAM=... -DVERSION=...
# -DDRIVER_DIR=<the recording driver's folder>.

# check(<name> <expected status> <stdout regex> <stderr regex> <env args>... -- <program args>...)
function(check name status out_regex err_regex)
    set(env_args)
    set(program_args)
    set(target env_args)
    foreach(argument ${ARGN})
        if(argument STREQUAL "--")
            set(target program_args)
        else()
            list(APPEND ${target} ${argument})
        endif()
    endforeach()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
                LD_LIBRARY_PATH=${DRIVER_DIR} ${env_args} ${PROGRAM} ${program_args}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE out
        ERROR_VARIABLE err
        TIMEOUT 60)
    if(NOT result STREQUAL "${status}")
        message(SEND_ERROR "${name}: exit status ${result}, expected ${status}\nstdout: ${out}\nstderr: ${err}")
    elseif(NOT out MATCHES "${out_regex}")
        message(SEND_ERROR "${name}: stdout does not match '${out_regex}':\n${out}")
    elseif(NOT err MATCHES "${err_regex}")
        message(SEND_ERROR "${name}: stderr does not match '${err_regex}':\n${err}")
    endif()
endfunction()

string(REPLACE "." "\\." version "${VERSION}")
set(version_lines "^QDX5100_IO_Utility ${version}\nQDX5100_IO library [0-9]+\\.[0-9]+\n$")
set(usage "^Usage: QDX5100_IO_Utility .*--version.*See QDX5100_IO_Utility\\(1\\)\\.\n$")

check("--version offscreen" 0 "${version_lines}" "^$" QT_QPA_PLATFORM=offscreen -- --version)
check("--version, no display" 0 "${version_lines}" "^$" -- --version)
check("-v, no display" 0 "${version_lines}" "^$" -- -v)
check("--help, no display" 0 "${usage}" "^$" -- --help)
check("-h after a toolkit option" 0 "${usage}" "^$" -- -style fusion -h)
check("unknown option" 2 "^$"
      "QDX5100_IO_Utility: unknown option '--bogus'\n\nUsage: QDX5100_IO_Utility "
      QT_QPA_PLATFORM=offscreen -- --bogus)
check("stray argument after a toolkit option" 2 "^$" "unexpected argument 'extra'"
      QT_QPA_PLATFORM=offscreen -- -style fusion extra)
