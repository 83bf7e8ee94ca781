# The loader's test: plug-in modules built into a store beside the test's system directory, from
# which each case copies the ones it needs. The modules call back into the test executable.
set(_main_tests ${CMAKE_CURRENT_LIST_DIR})
set(_loader_test zu_kestro_main_PlugInLoader_test)
zu_add_gtest(${_loader_test} SOURCES ${_main_tests}/PlugInLoader_test.cpp LIBS zu_product_for_tests)
set_target_properties(${_loader_test} PROPERTIES ENABLE_EXPORTS ON)

# zu_add_test_plugin(<word> <source> [definitions...]): "zu_kestro_plugin_<word>.out" in the store.
function(zu_add_test_plugin word source)
    set(_target zu_kestro_plugin_${word})
    zu_add_test_module(${_target} TEST ${_loader_test} SOURCES ${_main_tests}/modules/${source})
    set_target_properties(${_target} PROPERTIES
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/testroot/${_loader_test}/c/zu-rt/store")
    target_compile_definitions(${_target} PRIVATE ZU_TEST_PLUGIN_WORD=${word} ${ARGN})
endfunction()

zu_add_test_plugin(lowserver WithoutPlugIn2.cpp ZU_TEST_PLUGIN_LOWER_SERVER)
zu_add_test_plugin(strangera WithoutPlugIn2.cpp)
zu_add_test_plugin(strangerb WithoutPlugIn2.cpp)
zu_add_test_plugin(dual WithPlugIn2.cpp ZU_TEST_PLUGIN_DUAL ZU_TEST_PLUGIN_ID=7000 "ZU_TEST_PLUGIN_KINDS=2,3"
    ZU_TEST_PLUGIN_PRIORITY=700)
zu_add_test_plugin(seven WithPlugIn2.cpp ZU_TEST_PLUGIN_ID=7007 ZU_TEST_PLUGIN_KINDS=7)
zu_add_test_plugin(liar WithPlugIn2.cpp ZU_TEST_PLUGIN_ID=7100 "ZU_TEST_PLUGIN_KINDS=2,1,0,3")
zu_add_test_plugin(badkinds WithPlugIn2.cpp ZU_TEST_PLUGIN_BAD_KINDS ZU_TEST_PLUGIN_ID=7200)
zu_add_test_plugin(noentry BadEntry.cpp ZU_TEST_PLUGIN_NO_ENTRY)
zu_add_test_plugin(nullentry BadEntry.cpp)
zu_add_test_plugin(throwing BadEntry.cpp ZU_TEST_PLUGIN_THROWING)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_main_tests}/PlugInLoader_test.cpp)

# The engine object's test: carried plug-ins faked by the test, plug-in modules and a faulty
# monad library in a store beside the system directory, and the serial-port module pvserial.out
# in the store, which a case copies into the working directory (where a bare module name is
# found) when it wants the module present.
set(_engine_test zu_kestro_main_Kestro_test)
set(_engine_root "${CMAKE_BINARY_DIR}/testroot/${_engine_test}")
zu_add_gtest(${_engine_test} SOURCES ${_main_tests}/Kestro_test.cpp LIBS zu_product_for_tests)
set_target_properties(${_engine_test} PROPERTIES ENABLE_EXPORTS ON)
set_tests_properties(${_engine_test} PROPERTIES WORKING_DIRECTORY ${_engine_root})
foreach(_word diska diskb)
    zu_add_test_module(${_engine_test}_${_word} TEST ${_engine_test} OUTPUT_NAME zu_kestro_plugin_${_word}
        SOURCES ${_main_tests}/modules/WithoutPlugIn2.cpp)
    set_target_properties(${_engine_test}_${_word} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${_engine_root}/c/zu-rt/store")
    target_compile_definitions(${_engine_test}_${_word} PRIVATE ZU_TEST_PLUGIN_WORD=${_word})
endforeach()
zu_add_test_module(${_engine_test}_serial TEST ${_engine_test} OUTPUT_NAME pvserial
    SOURCES ${_main_tests}/modules/SerialPortModule.cpp)
zu_add_test_module(${_engine_test}_faulty TEST ${_engine_test} OUTPUT_NAME Faulty SUFFIX .mnd
    SOURCES ${_main_tests}/modules/FaultyMonadLibrary.cpp)
set_target_properties(${_engine_test}_serial ${_engine_test}_faulty PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY "${_engine_root}/c/zu-rt/store")
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_main_tests}/Kestro_test.cpp)
# The case without the serial-port module in a process of its own, before any case has loaded it.
add_test(NAME ${_engine_test}_noserial COMMAND ${_engine_test}
    --gtest_filter=KestroTest.WithoutTheSerialModuleThereIsNoOverlordAndNoEvent)
set_tests_properties(${_engine_test}_noserial PROPERTIES TIMEOUT 600 WORKING_DIRECTORY ${_engine_root}
    ENVIRONMENT "${ZU_TEST_ENVIRONMENT};ZU_RT_ROOT=${_engine_root};ZU_TEST_TMP=${_engine_root}")
set_tests_properties(${_engine_test} ${_engine_test}_noserial PROPERTIES RESOURCE_LOCK ${_engine_test})
