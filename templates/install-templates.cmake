# Copies the shipped templates into a program folder without overwriting the operator's work:
# a template is copied when the folder has none of that name or has one of the versions shipped
# before (its hash is in the manifest); a template that differs from every shipped version was
# changed in the designer and is kept.
#
#   cmake -DSOURCE_DIR=<templates> -DDEST_DIR=<program folder> -DNAMES=prt_1302.fr5,... -P install-templates.cmake
foreach(var SOURCE_DIR DEST_DIR NAMES)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "install-templates: ${var} is not set")
    endif()
endforeach()
string(REPLACE "," ";" names "${NAMES}")

set(manifest "${SOURCE_DIR}/shipped-templates.txt")
if(NOT EXISTS "${manifest}")
    message(FATAL_ERROR "install-templates: ${manifest} is missing")
endif()
file(STRINGS "${manifest}" shipped)

file(MAKE_DIRECTORY "${DEST_DIR}")
foreach(name IN LISTS names)
    set(source "${SOURCE_DIR}/${name}")
    set(target "${DEST_DIR}/${name}")
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "install-templates: ${source} is missing")
    endif()
    if(EXISTS "${target}")
        file(SHA256 "${source}" new_hash)
        file(SHA256 "${target}" old_hash)
        if(old_hash STREQUAL new_hash)
            continue()
        endif()
        list(FIND shipped "${old_hash}  ${name}" known)
        if(known EQUAL -1)
            message(STATUS "Keeping ${target}: changed after it was installed")
            continue()
        endif()
    endif()
    file(COPY_FILE "${source}" "${target}")
endforeach()
