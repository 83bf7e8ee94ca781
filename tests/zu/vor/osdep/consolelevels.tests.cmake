# The console levels are read at module load: this test's root gets a settings file before the
# test runs, so the levels it finds are not the defaults.
set(_levels_test zu_vor_osdep_ConsoleLevelsAtLoad_test)
set(_levels_source ${CMAKE_CURRENT_LIST_DIR}/ConsoleLevelsAtLoad_test.cpp)
zu_add_gtest(${_levels_test} SOURCES ${_levels_source} LIBS zu_product_for_tests)
file(WRITE ${CMAKE_BINARY_DIR}/testroot/${_levels_test}/zu-rt.ini
     "[ZFV]\nShowEvents=2\nShowReleaseAsserts=true\n")
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_levels_source})
