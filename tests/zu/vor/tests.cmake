# The interface loader's test loads a library that calls back into the executable's common
# library, as a plug-in module does into the engine's module.
set(_vor_tests ${CMAKE_CURRENT_LIST_DIR})
zu_add_gtest(zu_vor_SharedLibraryInterfaceLoader_test
    SOURCES ${_vor_tests}/SharedLibraryInterfaceLoader_test.cpp LIBS zu_product_for_tests)
set_target_properties(zu_vor_SharedLibraryInterfaceLoader_test PROPERTIES ENABLE_EXPORTS ON)
zu_add_test_module(zu_testsvc TEST zu_vor_SharedLibraryInterfaceLoader_test
    SOURCES ${_vor_tests}/modules/testsvc.cpp)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_vor_tests}/SharedLibraryInterfaceLoader_test.cpp)
