# The storage binding's loading reaches the storage service stand-in through the loader, as the
# product does.
set(_zel_plugin_source ${CMAKE_CURRENT_LIST_DIR}/StorageObserver_test.cpp)
zu_add_gtest(zu_kestro_plugin_zel_StorageObserver_test SOURCES ${_zel_plugin_source} LIBS zu_product_for_tests)
zu_add_zel_modules(zu_kestro_plugin_zel_StorageObserver_test)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_zel_plugin_source})

set(_zel_plugin_manager_source ${CMAKE_CURRENT_LIST_DIR}/PlugInManager_test.cpp)
zu_add_gtest(zu_kestro_plugin_zel_PlugInManager_test SOURCES ${_zel_plugin_manager_source} LIBS zu_product_for_tests)
zu_add_zel_modules(zu_kestro_plugin_zel_PlugInManager_test)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_zel_plugin_manager_source})

set(_zel_seed_source ${CMAKE_CURRENT_LIST_DIR}/DefaultConfiguration_test.cpp)
zu_add_gtest(zu_kestro_plugin_zel_DefaultConfiguration_test SOURCES ${_zel_seed_source} LIBS zu_product_for_tests
    ENVIRONMENT ZU_SEED_SOURCE=${CMAKE_SOURCE_DIR}/runtime/c/zu-rt/zel/seed.zel)
zu_add_zel_modules(zu_kestro_plugin_zel_DefaultConfiguration_test)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_zel_seed_source})

# The engine object on the store made from the seed, with the protocol server library its server
# plug-in registers with.
set(_zel_engine_source ${CMAKE_CURRENT_LIST_DIR}/EngineOnStore_test.cpp)
zu_add_gtest(zu_kestro_plugin_zel_EngineOnStore_test SOURCES ${_zel_engine_source}
    LIBS zu_product_for_tests ENVIRONMENT ZU_SEED_SOURCE=${CMAKE_SOURCE_DIR}/runtime/c/zu-rt/zel/seed.zel)
zu_add_zel_modules(zu_kestro_plugin_zel_EngineOnStore_test)
zu_add_qrxxt_library(zu_kestro_plugin_zel_EngineOnStore_test)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_zel_engine_source})
