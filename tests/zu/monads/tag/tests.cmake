# The built-in library's test loads a module named after the engine from its system directory; the
# module's entry lookup finds the entry the test executable exports.
set(_tag_tests ${CMAKE_CURRENT_LIST_DIR})
zu_add_gtest(zu_monads_tag_MonadLibrary_test SOURCES ${_tag_tests}/MonadLibrary_test.cpp LIBS zu_product_for_tests)
set_target_properties(zu_monads_tag_MonadLibrary_test PROPERTIES ENABLE_EXPORTS ON)
zu_add_test_module(zu_monads_tag_MonadLibrary_test_engine_module TEST zu_monads_tag_MonadLibrary_test
    OUTPUT_NAME KESTRORT SUFFIX .mnd SOURCES ${CMAKE_SOURCE_DIR}/tests/support/monads/EngineNamedLibrary.cpp)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_tag_tests}/MonadLibrary_test.cpp)
