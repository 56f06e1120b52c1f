# Test files of the Linux build that the Windows build (tested under Wine) leaves out, each with
# its reason. Each shows in CTest as a disabled test named not-on-windows:<target>/<file>, labelled
# not-on-windows, so that nothing is dropped in silence. Single tests inside a file that cannot
# run there skip themselves with TARNVEL_NOT_ON_WINDOWS (tests/support/notonwindows.h).
function(tarnvel_not_on_windows target file reason)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources EXCLUDE REGEX "(^|/)${file}$")
    set_target_properties(${target} PROPERTIES SOURCES "${sources}")
    get_filename_component(name "${file}" NAME_WE)
    set(test "not-on-windows:${target}/${name}")
    add_test(NAME "${test}" COMMAND "${CMAKE_COMMAND}" -E echo "${reason}")
    set_tests_properties("${test}" PROPERTIES DISABLED TRUE LABELS not-on-windows)
endfunction()

set(raw_links "raw printer links (TCP, devices) are not built for Windows yet")
tarnvel_not_on_windows(test_engine rawprint_tcp_test.cpp "${raw_links}")
tarnvel_not_on_windows(test_service cli_printer_status_test.cpp "${raw_links}")
tarnvel_not_on_windows(test_engine_output pdf_readers_test.cpp
    "reads the PDF files back with pdf.js, poppler, mupdf and qpdf, Linux programs a Windows program cannot start under Wine")
tarnvel_not_on_windows(test_engine rawlink_device_test.cpp "${raw_links}")
tarnvel_not_on_windows(test_print_following print_following_test.cpp "follows jobs at real CUPS queues")
