# The monad library handle's test loads the test monad libraries from its system directory.
set(_kestro_tests ${CMAKE_CURRENT_LIST_DIR})
zu_add_gtest(zu_kestro_MonadLibrary_test SOURCES ${_kestro_tests}/MonadLibrary_test.cpp LIBS zu_product_for_tests)
zu_add_monad_test_modules(zu_kestro_MonadLibrary_test)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_kestro_tests}/MonadLibrary_test.cpp)
