# The value library: the reference-counted value objects behind texts, raw bytes, cells,
# dictionaries, sequences, times and FlexData values of the variant value. It stores and copies
# variant values itself, so it and the engine archive need each other (a cycle of two static
# libraries, which the linker is given twice).
file(GLOB _vl_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(platform_valuelib STATIC ${_vl_sources})
target_include_directories(platform_valuelib PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(platform_valuelib PUBLIC zu_vor zu_engine PRIVATE zu_warnings)
set_property(GLOBAL APPEND PROPERTY ZU_PLATFORM_LAYERS platform_valuelib)

# The same layer as a shared library of its own, for the loadable module kestrort.out, which
# needs it: its uses of the variant value resolve against the module when both are loaded.
add_library(platform_valuelib_shared SHARED ${_vl_sources})
target_include_directories(platform_valuelib_shared PRIVATE $<TARGET_PROPERTY:platform_valuelib,INCLUDE_DIRECTORIES>)
target_compile_definitions(platform_valuelib_shared PRIVATE $<TARGET_PROPERTY:platform_valuelib,COMPILE_DEFINITIONS>)
target_link_libraries(platform_valuelib_shared PRIVATE zu_warnings)
set_target_properties(platform_valuelib_shared PROPERTIES OUTPUT_NAME zuvaluelib)
