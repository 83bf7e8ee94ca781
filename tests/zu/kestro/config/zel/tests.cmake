# The loader's test finds the storage service's modules in its own system directory; the test
# of missing modules has none.
set(_zel_loader_tests ${CMAKE_CURRENT_LIST_DIR})
zu_add_gtest(zu_kestro_config_zel_YomInitialize_test
    SOURCES ${_zel_loader_tests}/YomInitialize_test.cpp LIBS zu_product_for_tests)
zu_add_zel_modules(zu_kestro_config_zel_YomInitialize_test)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_zel_loader_tests}/YomInitialize_test.cpp)

# The storage layer's tests reach the stand-in through the loader, as the product does.
foreach(_zel_test CheckedCalls Object ObjectFirstType References Properties Configuration SharedLock Node
        Process SerialPort Class ObjectDispatch Observer)
    set(_zel_source ${_zel_loader_tests}/${_zel_test}_test.cpp)
    if(EXISTS ${_zel_source})
        zu_add_gtest(zu_kestro_config_zel_${_zel_test}_test SOURCES ${_zel_source} LIBS zu_product_for_tests)
        zu_add_zel_modules(zu_kestro_config_zel_${_zel_test}_test)
        list(APPEND ZU_CUSTOM_TEST_SOURCES ${_zel_source})
    endif()
endforeach()
