# The settings of configuration types are read at module load: this test's root gets a settings
# file before the test runs, so the settings it finds are not the defaults.
set(_at_load_test zu_kestro_config_ConfigTypeSettingsAtLoad_test)
set(_at_load_source ${CMAKE_CURRENT_LIST_DIR}/ConfigTypeSettingsAtLoad_test.cpp)
zu_add_gtest(${_at_load_test} SOURCES ${_at_load_source} LIBS zu_product_for_tests)
file(WRITE ${CMAKE_BINARY_DIR}/testroot/${_at_load_test}/zu-rt.ini
     "[ZFV]\nConfigPrefMeth=specificthenlast\nSpecificConfigType=file\n")
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_at_load_source})

# The monad class loader's test: monad libraries built into a store beside the test's system
# directory, from which each case copies the ones it needs.
set(_loader_test zu_kestro_config_MonadLoader_test)
set(_loader_source ${CMAKE_CURRENT_LIST_DIR}/MonadLoader_test.cpp)
zu_add_gtest(${_loader_test} SOURCES ${_loader_source} LIBS zu_product_for_tests)
zu_add_monad_test_modules(${_loader_test} DIRECTORY c/zu-rt/store
    MODULES Horn.mnd HornLibrary.cpp Beacon.mnd BeaconLibrary.cpp KESTRORT.MND EngineNamedLibrary.cpp)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_loader_source})
