# End to end over loopback: the engine on its default store, with the storage service stand-in
# made from the checked-in seed, the protocol server library its server plug-in registers with,
# and the runtime's listener on a free port, which the runtime's client side then connects to.
set(_rtc_loopback_source ${CMAKE_CURRENT_LIST_DIR}/Loopback_test.cpp)
zu_add_gtest(zu_kestro_plugin_WendoRTClient_Loopback_test SOURCES ${_rtc_loopback_source}
    LIBS zu_product_for_tests
    ENVIRONMENT ZU_SEED_SOURCE=${CMAKE_SOURCE_DIR}/runtime/c/zu-rt/zel/seed.zel ZU_WENDO_PORT=0)
zu_add_zel_modules(zu_kestro_plugin_WendoRTClient_Loopback_test)
zu_add_qrxxt_library(zu_kestro_plugin_WendoRTClient_Loopback_test)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_rtc_loopback_source})
