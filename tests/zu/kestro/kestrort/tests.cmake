# The carried plug-ins' stand-ins are no part of the engine archive: this test links their source
# itself, as the loadable module does.
set(_stubs_test_source ${CMAKE_CURRENT_LIST_DIR}/CarriedPlugInStubs_test.cpp)
zu_add_gtest(zu_kestro_kestrort_CarriedPlugInStubs_test
    SOURCES ${_stubs_test_source} ${CMAKE_SOURCE_DIR}/zu/kestro/kestrort/CarriedPlugInStubs.cpp
    LIBS zu_product_for_tests)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_stubs_test_source})
