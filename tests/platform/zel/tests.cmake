# The store tests load the service's two modules from their own system directory.
set(_zel_tests ${CMAKE_CURRENT_LIST_DIR})
zu_add_gtest(platform_zel_zelStore_test SOURCES ${_zel_tests}/zelStore_test.cpp LIBS zu_product_for_tests)
zu_add_zel_modules(platform_zel_zelStore_test)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_zel_tests}/zelStore_test.cpp)
