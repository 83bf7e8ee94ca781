# The XT environment's test loads the XT server library stand-in from its system directory; the
# library calls back into the test executable.
set(_server_tests ${CMAKE_CURRENT_LIST_DIR})
set(_xt_test zu_kestro_plugin_WendoRTServer_QRXXTControlEnvironment_test)
zu_add_gtest(${_xt_test} SOURCES ${_server_tests}/QRXXTControlEnvironment_test.cpp LIBS zu_product_for_tests)
zu_add_qrxxt_library(${_xt_test})
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_server_tests}/QRXXTControlEnvironment_test.cpp)

# The plug-in manager starts the XT environment, which loads the same library.
set(_manager_test zu_kestro_plugin_WendoRTServer_PlugInManager_test)
zu_add_gtest(${_manager_test} SOURCES ${_server_tests}/PlugInManager_test.cpp LIBS zu_product_for_tests)
zu_add_qrxxt_library(${_manager_test})
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_server_tests}/PlugInManager_test.cpp)

# Clients against the engine object on the default configuration: the storage service stand-in
# made from the seed, the XT server library the server plug-in starts, and the client program
# over the front end, which takes a free port.
set(_end_to_end_test zu_kestro_plugin_WendoRTServer_AccessEndToEnd_test)
zu_add_gtest(${_end_to_end_test} SOURCES ${_server_tests}/AccessEndToEnd_test.cpp LIBS zu_product_for_tests
    ENVIRONMENT ZU_SEED_SOURCE=${CMAKE_SOURCE_DIR}/runtime/c/zu-rt/zel/seed.zel ZU_WENDO_PORT=0)
zu_add_zel_modules(${_end_to_end_test})
zu_add_qrxxt_library(${_end_to_end_test})
string(REPLACE ";" " " _end_to_end_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
target_compile_definitions(${_end_to_end_test} PRIVATE
    WENDOCLIENT_COMMAND="${_end_to_end_emulator} $<TARGET_FILE:wendoclient>")
add_dependencies(${_end_to_end_test} wendoclient)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_server_tests}/AccessEndToEnd_test.cpp)
