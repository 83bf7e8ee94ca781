# The loopback test runs the client program against the front end: it takes a free port, and
# is given the program's command (under the emulator on the cross build).
set(_pr_tests ${CMAKE_CURRENT_LIST_DIR})
zu_add_gtest(platform_protocolruntime_FrontEnd_test SOURCES ${_pr_tests}/FrontEnd_test.cpp
    LIBS zu_product_for_tests ENVIRONMENT ZU_WENDO_PORT=0)
string(REPLACE ";" " " _pr_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
target_compile_definitions(platform_protocolruntime_FrontEnd_test PRIVATE
    WENDOCLIENT_COMMAND="${_pr_emulator} $<TARGET_FILE:wendoclient>")
add_dependencies(platform_protocolruntime_FrontEnd_test wendoclient)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_pr_tests}/FrontEnd_test.cpp)
