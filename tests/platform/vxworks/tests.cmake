# The symbol table test loads modules of its own.
set(_vx_tests ${CMAKE_CURRENT_LIST_DIR})
zu_add_gtest(platform_vxworks_SymbolTable_test SOURCES ${_vx_tests}/SymbolTable_test.cpp LIBS zu_product_for_tests)
zu_add_test_module(zu_vxtest_module TEST platform_vxworks_SymbolTable_test
    SOURCES ${_vx_tests}/modules/vxtest_module.cpp)
zu_add_test_module(zu_vxtest_needy TEST platform_vxworks_SymbolTable_test
    SOURCES ${_vx_tests}/modules/vxtest_needy.cpp)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_vx_tests}/SymbolTable_test.cpp)
