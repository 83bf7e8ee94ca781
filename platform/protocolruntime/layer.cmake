# The protocol runtime: its interfaces (include/), the registry of environments and processes with
# the access gate, the client side, the loopback front end, and the test controls. It carries
# variant values, so it and the engine archive need each other, as the value library does.
file(GLOB _pr_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(platform_protocolruntime STATIC ${_pr_sources})
target_include_directories(platform_protocolruntime PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(platform_protocolruntime PUBLIC zu_vor zu_engine Threads::Threads PRIVATE zu_warnings)
set_property(GLOBAL APPEND PROPERTY ZU_PLATFORM_LAYERS platform_protocolruntime)

# What a user runs against the main job: browse, read and write over the client side.
add_executable(wendoclient ${CMAKE_CURRENT_LIST_DIR}/client/wendoclient.cpp)
target_link_libraries(wendoclient PRIVATE platform_protocolruntime zu_engine zu_vor platform_valuelib zu_warnings)

# The same layer as a shared library of its own, for the loadable module kestrort.out, which
# needs it (one runtime per process): its uses of the variant value and the common library
# resolve against the module when both are loaded.
add_library(platform_protocolruntime_shared SHARED ${_pr_sources})
target_include_directories(platform_protocolruntime_shared PRIVATE
    $<TARGET_PROPERTY:platform_protocolruntime,INCLUDE_DIRECTORIES>)
target_compile_definitions(platform_protocolruntime_shared PRIVATE
    $<TARGET_PROPERTY:platform_protocolruntime,COMPILE_DEFINITIONS>)
target_link_libraries(platform_protocolruntime_shared PRIVATE zu_warnings Threads::Threads)
set_target_properties(platform_protocolruntime_shared PROPERTIES OUTPUT_NAME zuwendort)
