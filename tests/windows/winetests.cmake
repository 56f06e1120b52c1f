# Windows tests that need the Linux side of Wine: a CUPS queue or a pseudo-terminal made there,
# each by a script that then runs the Windows program under the emulator.

# Printing to a printer installed in Windows: a CUPS raw queue made from the Linux side, which Wine
# shows as a Windows printer, whose device is the test's simulated receipt printer.
add_test(NAME "raw-queue:spooler"
    COMMAND "${CMAKE_CURRENT_LIST_DIR}/raw-queue.sh" ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:test_service>
        --gtest_filter=RawPrintersEndToEnd.ThroughTheSystemSpoolerTheReceiptPrintsOnce)
set_tests_properties("raw-queue:spooler" PROPERTIES TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

# A receipt printer on a COM port: Wine's dosdevices/comN linked to a pseudo-terminal whose
# other end answers the status requests.
add_test(NAME "com-port:printer-status"
    COMMAND python3 "${CMAKE_CURRENT_LIST_DIR}/comport.py" ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:telvarix-cli>)
set_tests_properties("com-port:printer-status" PROPERTIES TIMEOUT 300)

# An office printer: a shipped template's page through Qt's Windows printing (GDI, Wine's
# PostScript driver) to a CUPS queue whose device keeps what it is sent.
add_test(NAME "gdi-queue:render-print"
    COMMAND python3 "${CMAKE_CURRENT_LIST_DIR}/gdiqueue.py" ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:telvarix-cli>
        "${PROJECT_SOURCE_DIR}/templates")
# Both use the spooler tests' own Wine prefix, whose server must start after the queue is made.
set_tests_properties("gdi-queue:render-print" "raw-queue:spooler" PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine-spool-prefix)
