# The host information without the network adapter functions: the names are absent from the
# symbol table before the module's static initialisation looks them up.
zu_add_gtest(zu_vor_osdep_HostInfoNoAdapters_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostInfoNoAdapters_test.cpp
    LIBS zu_product_for_tests
    ENVIRONMENT "ZU_VX_ABSENT_SYMBOLS=enetGetNetworkDeviceCount,enetGetMACAddressByIndex,enetGetIPAddressByIndex")
list(APPEND ZU_CUSTOM_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/HostInfoNoAdapters_test.cpp)
