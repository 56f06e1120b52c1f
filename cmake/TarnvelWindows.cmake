# The Windows build's own pieces: each program's version resource and icon, the DLLs and Qt
# plugins beside the executables (so that build/windows/bin runs as it is, as a portable copy),
# and what the setup program and the portable archive install.

# Version resource (A.B.C.D, which the caption and the upgrade read) and the program's icon.
set(TARNVEL_ICO_FILE "${PROJECT_BINARY_DIR}/tools/icons/telvarix.ico")
function(tarnvel_windows_resource target description)
    set(TARNVEL_RC_NAME "${target}")
    set(TARNVEL_RC_FILE "${target}.exe")
    set(TARNVEL_RC_DESCRIPTION "${description}")
    set(rc "${PROJECT_BINARY_DIR}/windows/${target}.rc")
    configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in" "${rc}" @ONLY)
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${TARNVEL_ICO_FILE}")
    target_sources(${target} PRIVATE "${rc}")
    add_dependencies(${target} tarnvel_icons)
endfunction()
tarnvel_windows_resource(telvarix "Tarnvel print service")
tarnvel_windows_resource(telvarix-cli "Tarnvel print service, headless runner")
tarnvel_windows_resource(tarnvel-designer "Tarnvel report designer")

# The DLLs the programs load, from the cross prefix: the compiler's runtime, Qt, the libraries.
set(TARNVEL_WINDOWS_DLLS
    libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll
    Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6PrintSupport.dll
    libcrypto-3-x64.dll libcurl.dll libdeflate.dll libharfbuzz.dll libharfbuzz-subset.dll
    sqlite3.dll libzint.dll libzlib.dll)
# Qt's plugins: the windows platform (and offscreen, for the headless runner and the tests), the
# style, the picture formats the templates carry.
set(TARNVEL_WINDOWS_PLUGINS
    platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll
    styles/qwindowsvistastyle.dll imageformats/qjpeg.dll imageformats/qgif.dll imageformats/qico.dll)

set(runtime_outputs)
foreach(dll IN LISTS TARNVEL_WINDOWS_DLLS)
    list(APPEND runtime_outputs "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll}")
    add_custom_command(OUTPUT "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${XPREFIX}/bin/${dll}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll}"
        DEPENDS "${XPREFIX}/bin/${dll}" VERBATIM)
endforeach()
foreach(plugin IN LISTS TARNVEL_WINDOWS_PLUGINS)
    list(APPEND runtime_outputs "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${plugin}")
    add_custom_command(OUTPUT "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${plugin}"
        COMMAND "${CMAKE_COMMAND}" -E copy "${XPREFIX}/plugins/${plugin}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${plugin}"
        DEPENDS "${XPREFIX}/plugins/${plugin}" VERBATIM)
endforeach()
# Qt's own Chinese texts (file dialogs, standard buttons): the translation files are data, the same
# for every system, from Debian's qt6-translations-l10n of the same Qt version.
find_file(TARNVEL_QT_ZH_QM qtbase_zh_CN.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(TARNVEL_WINDOWS_TRANSLATIONS "${TARNVEL_QT_ZH_QM}")
get_filename_component(qm_name "${TARNVEL_QT_ZH_QM}" NAME)
list(APPEND runtime_outputs "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations/${qm_name}")
add_custom_command(OUTPUT "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations/${qm_name}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${TARNVEL_QT_ZH_QM}" "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations/${qm_name}"
    DEPENDS "${TARNVEL_QT_ZH_QM}" VERBATIM)

# Qt finds its plugins beside the executable through this file, wherever the folder is.
file(WRITE "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/qt.conf" "[Paths]\nPrefix = .\nPlugins = .\n")
add_custom_target(tarnvel_windows_runtime ALL DEPENDS ${runtime_outputs})
