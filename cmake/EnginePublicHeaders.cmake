cmake_minimum_required(VERSION 3.25)

# Fails when a file outside the report engine includes a header of the engine that is not one
# of its public headers. PUBLIC: the public headers as "engine/..." paths, comma-separated;
# ROOT: the project's folder. The engine's own files, its unit tests, benchmarks and fuzz
# targets are not checked, but the public headers are: they include only each other.
string(REPLACE "," ";" public "${PUBLIC}")
file(GLOB_RECURSE files
    "${ROOT}/src/*.h" "${ROOT}/src/*.cpp"
    "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp"
    "${ROOT}/tests/*.h" "${ROOT}/tests/*.cpp"
    "${ROOT}/templates/*.h" "${ROOT}/templates/*.cpp")
list(FILTER files EXCLUDE REGEX "^${ROOT}/(src/engine|tests/unit/engine|tests/fuzz)/")
# The public headers themselves include only public headers.
foreach(header IN LISTS public)
    list(APPEND files "${ROOT}/src/${header}")
endforeach()
set(faults "")
foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^#include \"engine/")
    foreach(include IN LISTS includes)
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${include}")
        if(NOT header IN_LIST public)
            file(RELATIVE_PATH shown "${ROOT}" "${file}")
            string(APPEND faults "  ${shown}: ${header}\n")
        endif()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "internal headers of the engine included outside it (use its public headers, "
        "listed in src/engine/CMakeLists.txt):\n${faults}")
endif()

# Inside the engine, each stage's folder includes only its own and earlier stages: common <
# model < expressions < text < layout < output (reportengine.* at the top uses them all).
set(stages common model expressions text layout output)
set(faults "")
foreach(stage IN LISTS stages)
    list(FIND stages ${stage} own)
    file(GLOB_RECURSE files "${ROOT}/src/engine/${stage}/*.h" "${ROOT}/src/engine/${stage}/*.cpp")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" includes REGEX "^#include \"engine/")
        foreach(include IN LISTS includes)
            string(REGEX REPLACE "^#include \"engine/([a-z]+)/.*" "\\1" used "${include}")
            list(FIND stages "${used}" index)
            if(index GREATER own)
                file(RELATIVE_PATH shown "${ROOT}" "${file}")
                string(APPEND faults "  ${shown}: ${include} (${used} comes after ${stage})\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "an engine stage includes a later one:\n${faults}")
endif()
