# The protocol runtime's interfaces that the engine is handed (the access token of a client
# request). The runtime is built on the common library, so its headers use zu/vor.
add_library(platform_protocolruntime INTERFACE)
target_include_directories(platform_protocolruntime INTERFACE ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(platform_protocolruntime INTERFACE zu_vor)
set_property(GLOBAL APPEND PROPERTY ZU_PLATFORM_LAYERS platform_protocolruntime)
