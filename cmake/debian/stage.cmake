# Run by CPack once every component is installed into its staging folder, and
# before the packages are made from them (CPACK_PRE_BUILD_SCRIPTS). Turns each
# component's plain installation into what a Debian 12 package holds:
#   - systemd units and udev rules in /lib, where Debian 12's own packages put
#     them;
#   - man pages compressed, and the copyright file and changelog in
#     /usr/share/doc/PACKAGE;
#   - the package's lintian overrides;
#   - its maintainer scripts, with the steps its udev rules and tmpfiles.d
#     files (postinst) and its units (prerm) need put in place of the line
#     #AUTOSCRIPT#.
# The install rules stay free of Debian's layout, so that 'cmake --install'
# into any prefix gives a plain installation.

set(debian ${CPACK_QDX_DEBIAN_DIR})
set(prefix ${CPACK_PACKAGING_INSTALL_PREFIX})

function(gzip_into source target)
    execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip ${source}: ${failed}")
    endif()
    file(CHMOD ${target} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# Moves the folder ROOT/usr/FOLDER, if there, to ROOT/FOLDER.
function(move_out_of_usr root folder)
    if(NOT IS_DIRECTORY ${root}${prefix}/${folder})
        return()
    endif()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(RENAME ${root}${prefix}/${folder} ${root}/${folder})
    # Leave no empty folders behind in the package.
    get_filename_component(left ${root}${prefix}/${folder} DIRECTORY)
    while(NOT left STREQUAL "${root}${prefix}")
        file(GLOB entries ${left}/*)
        if(entries)
            break()
        endif()
        file(REMOVE_RECURSE ${left})
        get_filename_component(left ${left} DIRECTORY)
    endwhile()
endfunction()

# Shell lines for the postinst of a package that ships these files.
function(autoscript_postinst root out)
    set(lines "")
    file(GLOB rules ${root}/lib/udev/rules.d/*.rules)
    if(rules)
        set(subsystems "")
        foreach(rule IN LISTS rules)
            file(STRINGS ${rule} matches REGEX "SUBSYSTEM==\"[^\"]+\"")
            foreach(match IN LISTS matches)
                string(REGEX MATCHALL "SUBSYSTEM==\"[^\"]+\"" found "${match}")
                foreach(item IN LISTS found)
                    string(REGEX REPLACE "SUBSYSTEM==\"([^\"]+)\"" "--subsystem-match=\\1" item "${item}")
                    list(APPEND subsystems ${item})
                endforeach()
            endforeach()
        endforeach()
        list(REMOVE_DUPLICATES subsystems)
        list(JOIN subsystems " " subsystems)
        string(APPEND lines
"    # Apply the new udev rules to the devices already there. Not where no udev
    # runs: a chroot, a container or an image being built.
    if [ -z \"\${DPKG_ROOT:-}\" ] && [ -d /run/udev ] && command -v udevadm >/dev/null; then
        udevadm control --reload-rules || true
")
        if(subsystems)
            string(APPEND lines
"        udevadm trigger --action=change ${subsystems} || true
")
        endif()
        string(APPEND lines "    fi\n")
    endif()
    file(GLOB tmpfiles RELATIVE ${root}${prefix}/lib/tmpfiles.d ${root}${prefix}/lib/tmpfiles.d/*.conf)
    if(tmpfiles)
        list(JOIN tmpfiles " " tmpfiles)
        string(APPEND lines
"    # Create what the tmpfiles.d entries ask for now, not at the next boot,
    # where systemd runs.
    if [ -z \"\${DPKG_ROOT:-}\" ] && [ -d /run/systemd/system ]; then
        systemd-tmpfiles --create ${tmpfiles} >/dev/null || true
    fi
")
    endif()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Shell lines for the prerm of a package that ships systemd units.
function(autoscript_prerm root out)
    file(GLOB units RELATIVE ${root}/lib/systemd/system ${root}/lib/systemd/system/*)
    set(lines "")
    if(units)
        list(JOIN units " " units)
        string(APPEND lines
"    # A unit the administrator started runs a program that goes away: stop it
    # with the package. Nothing runs where systemd does not.
    if [ -z \"\${DPKG_ROOT:-}\" ] && [ -d /run/systemd/system ]; then
        deb-systemd-invoke stop ${units} >/dev/null || true
    fi
")
    endif()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

set(control_dir ${CPACK_TOPLEVEL_DIRECTORY}/debian-control)
file(REMOVE_RECURSE ${control_dir})

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    set(root ${CPACK_TEMPORARY_DIRECTORY}/${component})
    if(NOT IS_DIRECTORY ${root}${prefix})
        message(FATAL_ERROR "no staged files of ${component} in ${root}${prefix}")
    endif()

    move_out_of_usr(${root} lib/systemd/system)
    move_out_of_usr(${root} lib/udev/rules.d)

    file(GLOB_RECURSE pages ${root}${prefix}/share/man/*)
    foreach(page IN LISTS pages)
        if(NOT page MATCHES "\\.gz$")
            gzip_into(${page} ${page}.gz)
            file(REMOVE ${page})
        endif()
    endforeach()

    set(doc ${root}${prefix}/share/doc/${package})
    file(MAKE_DIRECTORY ${doc})
    file(COPY ${debian}/copyright DESTINATION ${doc}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    gzip_into(${debian}/changelog ${doc}/changelog.Debian.gz)

    # Overrides of every package, then the package's own.
    set(overrides ${root}${prefix}/share/lintian/overrides)
    file(MAKE_DIRECTORY ${overrides})
    file(READ ${debian}/common.lintian-overrides text)
    if(EXISTS ${debian}/${package}.lintian-overrides)
        file(READ ${debian}/${package}.lintian-overrides own)
        string(APPEND text "${own}")
    endif()
    file(WRITE ${overrides}/${package} "${text}")
    file(CHMOD ${overrides}/${package} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

    # Maintainer scripts and triggers: those this folder has for the package.
    autoscript_postinst(${root} postinst_lines)
    autoscript_prerm(${root} prerm_lines)
    set(extra "")
    foreach(script preinst postinst prerm postrm triggers)
        if(NOT EXISTS ${debian}/${package}.${script})
            continue()
        endif()
        file(READ ${debian}/${package}.${script} text)
        if(script MATCHES "^(postinst|prerm)$")
            string(REPLACE "#AUTOSCRIPT#\n" "${${script}_lines}" text "${text}")
        endif()
        file(WRITE ${control_dir}/${package}/${script} "${text}")
        list(APPEND extra ${control_dir}/${package}/${script})
    endforeach()
    if(EXISTS ${debian}/${package}.triggers AND NOT EXISTS ${debian}/${package}.postrm)
        # CPack gives a package with a shared library a postrm that calls
        # ldconfig, unless the package names a postrm of its own. The
        # trigger does that work: name one that does not exist (CPack warns
        # that it is missing, and leaves it out).
        list(APPEND extra ${control_dir}/${package}/postrm)
    endif()
    set(CPACK_DEBIAN_${upper}_PACKAGE_CONTROL_EXTRA ${extra})
endforeach()
