# The install rule of the default templates, on a folder of its own: a template that is absent
# or an earlier shipped version is copied, one the operator changed is kept, one that is already
# current is left alone. Run by CTest: cmake -DSCRIPT=<install-templates.cmake> -DWORK=<dir> -P ...
foreach(var SCRIPT WORK)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "${var} is not set")
    endif()
endforeach()

set(source "${WORK}/shipped")
set(folder "${WORK}/program")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${source}" "${folder}")

# Shipped now: version 2 of every file. The manifest also lists version 1 of each.
set(names prt_1.fr5 prt_2.fr5 prt_3.fr5 prt_4.fr5)
set(manifest "")
foreach(name IN LISTS names)
    file(WRITE "${source}/${name}" "${name} version 2\n")
    string(SHA256 old "${name} version 1\n")
    string(SHA256 new "${name} version 2\n")
    string(APPEND manifest "${old}  ${name}\n${new}  ${name}\n")
endforeach()
file(WRITE "${source}/shipped-templates.txt" "${manifest}")

# The program folder: prt_1 absent, prt_2 the old shipped version, prt_3 changed by the
# operator, prt_4 current. A version shipped for another file does not count as shipped here.
file(WRITE "${folder}/prt_2.fr5" "prt_2.fr5 version 1\n")
file(WRITE "${folder}/prt_3.fr5" "prt_3.fr5 designed by the shop\n")
file(WRITE "${folder}/prt_4.fr5" "prt_4.fr5 version 2\n")
file(WRITE "${folder}/prt_5.fr5" "prt_1.fr5 version 1\n")
string(REPLACE ";" "," joined "${names};prt_5.fr5")
file(WRITE "${source}/prt_5.fr5" "prt_5.fr5 version 2\n")

foreach(run 1 2) # a second run changes nothing
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${source}" "-DDEST_DIR=${folder}" "-DNAMES=${joined}"
        -P "${SCRIPT}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "run ${run}: the install rule failed: ${out}${err}")
    endif()
    set(expected
        "prt_1.fr5|prt_1.fr5 version 2\n"
        "prt_2.fr5|prt_2.fr5 version 2\n"
        "prt_3.fr5|prt_3.fr5 designed by the shop\n"
        "prt_4.fr5|prt_4.fr5 version 2\n"
        "prt_5.fr5|prt_1.fr5 version 1\n")
    foreach(entry IN LISTS expected)
        string(REPLACE "|" ";" pair "${entry}")
        list(GET pair 0 name)
        list(GET pair 1 want)
        file(READ "${folder}/${name}" got)
        if(NOT got STREQUAL want)
            message(FATAL_ERROR "run ${run}: ${name} holds '${got}', expected '${want}'")
        endif()
    endforeach()
    if(NOT "${out}${err}" MATCHES "prt_3.fr5")
        message(FATAL_ERROR "run ${run}: keeping the changed prt_3.fr5 was not reported: ${out}${err}")
    endif()
endforeach()

# A manifest that is missing stops the install instead of overwriting blindly.
file(REMOVE "${source}/shipped-templates.txt")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${source}" "-DDEST_DIR=${folder}" "-DNAMES=${joined}"
    -P "${SCRIPT}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0)
    message(FATAL_ERROR "the install rule ran without its manifest")
endif()
file(REMOVE_RECURSE "${WORK}")
