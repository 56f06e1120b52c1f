# What the Windows setup program installs, and the setup program CPack's NSIS generator makes of it
# (scripts/windows/package.sh), in the Debian package's layout so that the programs find their
# places the same way (platform/programfolder.h):
#   bin\                 telvarix.exe, telvarix-cli.exe, tarnvel-designer.exe, the DLLs, Qt's plugins
#   share\telvarix\      the shipped templates, their manifest, the deployment file's default
# Installed under Program Files, each user's program folder is %LOCALAPPDATA%\telvarix. The
# portable archive is the build's bin folder as it is (everything beside the executables).
include(GNUInstallDirs)

install(TARGETS telvarix telvarix-cli tarnvel-designer RUNTIME DESTINATION bin)
foreach(dll IN LISTS TARNVEL_WINDOWS_DLLS)
    install(FILES "${XPREFIX}/bin/${dll}" DESTINATION bin)
endforeach()
foreach(plugin IN LISTS TARNVEL_WINDOWS_PLUGINS)
    get_filename_component(kind "${plugin}" DIRECTORY)
    install(FILES "${XPREFIX}/plugins/${plugin}" DESTINATION "bin/${kind}")
endforeach()
install(FILES "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/qt.conf" DESTINATION bin)
install(FILES ${TARNVEL_WINDOWS_TRANSLATIONS} DESTINATION bin/translations)
install(FILES "${PROJECT_SOURCE_DIR}/config/telvarix.deploy.ini" DESTINATION "${CMAKE_INSTALL_DATADIR}/telvarix")
install(FILES "${PROJECT_SOURCE_DIR}/packaging/deb/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/telvarix")

set(CPACK_GENERATOR NSIS)
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME telvarix)
set(CPACK_PACKAGE_VERSION "${TARNVEL_VERSION}")
set(CPACK_PACKAGE_VENDOR Tarnvel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Tarnvel print service")
set(CPACK_PACKAGE_FILE_NAME "telvarix-${TARNVEL_VERSION}-setup")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tarnvel")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Tarnvel telvarix")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/packaging/deb/copyright")
set(CPACK_STRIP_FILES ON)
# A 64-bit installer (scripts/windows/makensis64 runs makensis for the amd64-unicode target).
set(CPACK_NSIS_EXECUTABLE "${PROJECT_SOURCE_DIR}/scripts/windows/makensis64")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Tarnvel打印服务 ${TARNVEL_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "Tarnvel打印服务")
set(CPACK_NSIS_MUI_ICON "${TARNVEL_ICO_FILE}")
set(CPACK_NSIS_MUI_UNIICON "${TARNVEL_ICO_FILE}")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\telvarix.exe")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# Start menu: the service and the designer.
set(CPACK_PACKAGE_EXECUTABLES "telvarix" "Tarnvel打印服务" "tarnvel-designer" "Tarnvel报表设计器")
# Autostart on request (never in a silent install); the uninstaller removes the entry the
# program or the setup made. Each user's program folder (settings, history) stays.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  MessageBox MB_YESNO|MB_ICONQUESTION "开机时自动启动 Tarnvel打印服务？" /SD IDNO IDNO tarnvel_no_autostart
    WriteRegStr HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "telvarix" '"$INSTDIR\bin\telvarix.exe"'
  tarnvel_no_autostart:
]=])
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  DeleteRegValue HKCU "Software\Microsoft\Windows\CurrentVersion\Run" "telvarix"
]=])
include(CPack)
