# The module's start and stop: the test links the module's entry, which the engine archive leaves
# out, with the product as the module does, and exports what its plug-in modules call back. The
# modules wait in a store beside the system directory, from which each case copies those it needs;
# the INI file bounds the main queue at 100 and shows every event and report on the console.
set(_entry_test zu_kestro_kestrort_ModuleEntry_test)
set(_entry_root "${CMAKE_BINARY_DIR}/testroot/${_entry_test}")
set(_entry_source ${CMAKE_CURRENT_LIST_DIR}/ModuleEntry_test.cpp)
zu_add_gtest(${_entry_test} SOURCES ${_entry_source} ${CMAKE_SOURCE_DIR}/zu/kestro/kestrort/main.cpp
    LIBS zu_product_for_tests)
set_target_properties(${_entry_test} PROPERTIES ENABLE_EXPORTS ON)
file(WRITE ${_entry_root}/zu-rt.ini "[ZFV]\nShowEvents=2\nShowReleaseAsserts=True\nMessageQueueUpperBound=100\n")
set(_main_modules ${CMAKE_SOURCE_DIR}/tests/zu/kestro/main/modules)
# <word> <source> [definitions...], each built as "zu_kestro_plugin_<word>.out".
foreach(_module
        "holding|${CMAKE_CURRENT_LIST_DIR}/modules/ConfigurationPlugIn.cpp|"
        "noentry|${_main_modules}/BadEntry.cpp|ZU_TEST_PLUGIN_NO_ENTRY"
        "nullentry|${_main_modules}/BadEntry.cpp|"
        "throwing|${_main_modules}/BadEntry.cpp|ZU_TEST_PLUGIN_THROWING"
        "badkinds|${_main_modules}/WithPlugIn2.cpp|ZU_TEST_PLUGIN_BAD_KINDS;ZU_TEST_PLUGIN_ID=7200"
        "liar|${_main_modules}/WithPlugIn2.cpp|ZU_TEST_PLUGIN_ID=7100;ZU_TEST_PLUGIN_KINDS=2")
    string(REPLACE "|" ";" _parts "${_module}")
    list(GET _parts 0 _word)
    list(GET _parts 1 _source)
    list(SUBLIST _parts 2 -1 _definitions)
    zu_add_test_module(${_entry_test}_${_word} TEST ${_entry_test} OUTPUT_NAME zu_kestro_plugin_${_word}
        SOURCES ${_source})
    set_target_properties(${_entry_test}_${_word} PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${_entry_root}/c/zu-rt/store")
    target_compile_definitions(${_entry_test}_${_word} PRIVATE ZU_TEST_PLUGIN_WORD=${_word} ${_definitions})
endforeach()
zu_add_test_module(${_entry_test}_faulty TEST ${_entry_test} OUTPUT_NAME Faulty SUFFIX .mnd
    SOURCES ${_main_modules}/FaultyMonadLibrary.cpp)
set_target_properties(${_entry_test}_faulty PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${_entry_root}/c/zu-rt/store")
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_entry_source})

# The loadable module in a program of the platform layers only, linked whole and exported as the
# controller's kernel provides its names; the module is copied into the test's root.
set(_module_test zu_kestro_kestrort_Module_test)
set(_module_source ${CMAKE_CURRENT_LIST_DIR}/Module_test.cpp)
zu_add_gtest(${_module_test} SOURCES ${_module_source})
set_target_properties(${_module_test} PROPERTIES ENABLE_EXPORTS ON)
target_link_options(${_module_test} PRIVATE "LINKER:--whole-archive" $<TARGET_FILE:platform_vxworks>
    $<TARGET_FILE:platform_timeservice> "LINKER:--no-whole-archive")
target_link_libraries(${_module_test} PRIVATE platform_vxworks platform_timeservice)
add_dependencies(${_module_test} kestrort)
add_custom_command(TARGET ${_module_test} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kestrort> "${CMAKE_BINARY_DIR}/testroot/${_module_test}/kestrort.out")
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_module_source})
