# The controller's time service: free-running counter, its frequency, wall-clock resynchronisations.
file(GLOB _ts_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(platform_timeservice STATIC ${_ts_sources})
target_include_directories(platform_timeservice PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(platform_timeservice PRIVATE zu_warnings)
set_property(GLOBAL APPEND PROPERTY ZU_PLATFORM_LAYERS platform_timeservice)
