# Tests of the OS layer with special needs: loadable test modules, and the two executables of the
# code-page conversion, one where the system's functions are there at load and one where they
# are not.
set(_osdep_tests ${CMAKE_CURRENT_LIST_DIR})

zu_add_gtest(zu_vor_osdep_SharedLibrary_test SOURCES ${_osdep_tests}/SharedLibrary_test.cpp
    LIBS zu_product_for_tests)
foreach(_m alpha beta needy)
    zu_add_test_module(zu_testlib_${_m} TEST zu_vor_osdep_SharedLibrary_test
        SOURCES ${_osdep_tests}/modules/testlib_${_m}.cpp)
endforeach()

set(_no_code_pages "ZU_VX_ABSENT_SYMBOLS=,MultiByteToWideChar,WideCharToMultiByte")
zu_add_gtest(zu_vor_osdep_RTSymbolLoaderAbsent_test SOURCES ${_osdep_tests}/RTSymbolLoaderAbsent_test.cpp
    LIBS zu_product_for_tests ENVIRONMENT ${_no_code_pages})
# Its built-in conversion cases need the functions absent from the start.
zu_add_gtest(zu_vor_osdep_CodePage_test SOURCES ${_osdep_tests}/CodePage_test.cpp
    LIBS zu_product_for_tests ENVIRONMENT ${_no_code_pages})

list(APPEND ZU_CUSTOM_TEST_SOURCES
    ${_osdep_tests}/SharedLibrary_test.cpp
    ${_osdep_tests}/RTSymbolLoaderAbsent_test.cpp
    ${_osdep_tests}/CodePage_test.cpp)
