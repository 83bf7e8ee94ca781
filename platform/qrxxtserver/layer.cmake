# The XT server library "zuqrxxts": its interfaces (include/) and test controls (platform_qrxxtserver),
# and the library itself, the module zuqrxxts.out, which the product loads at run time. The module
# takes the common library's and the protocol runtime's names from the executable that loads it.
set(_xt ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_qrxxtserver STATIC ${_xt}/qrxxtserverTest.cpp)
target_include_directories(platform_qrxxtserver PUBLIC ${_xt}/include)
target_link_libraries(platform_qrxxtserver PUBLIC platform_vxworks platform_protocolruntime PRIVATE zu_warnings)
set_property(GLOBAL APPEND PROPERTY ZU_PLATFORM_LAYERS platform_qrxxtserver)

add_library(qrxxt_server_module MODULE ${_xt}/module/zuqrxxts.cpp)
set_target_properties(qrxxt_server_module PROPERTIES PREFIX "" SUFFIX ".out" OUTPUT_NAME zuqrxxts)
foreach(_t platform_qrxxtserver platform_protocolruntime platform_valuelib zu_vor)
    target_include_directories(qrxxt_server_module PRIVATE $<TARGET_PROPERTY:${_t},INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()
target_link_libraries(qrxxt_server_module PRIVATE zu_warnings)

# Puts the library into the system directory of one test's controller file system. Never linked
# into a test: the entry is looked up globally, so a linked copy would always be found. The test
# exports the whole product, whose names the library uses.
function(zu_add_qrxxt_library test)
    set(_sys "${CMAKE_BINARY_DIR}/testroot/${test}/c/zu-rt/system")
    zu_link_whole_product(${test})
    add_dependencies(${test} qrxxt_server_module)
    add_custom_command(TARGET ${test} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_sys}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:qrxxt_server_module> ${_sys}/)
endfunction()

# The main job's system directory holds the library and the two runtime modules whose presence
# turns the XT mode on (empty files: only their presence is probed), written outside the source tree.
zu_add_host_root_module(qrxxt_server_module "/c/zu-rt/system/zuqrxxts.out")
set(_xt_probed ${CMAKE_BINARY_DIR}/platform/qrxxtserver/probed)
foreach(_m qyobenv_impl qysock_impl)
    add_custom_command(OUTPUT ${_xt_probed}/${_m}.out
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_xt_probed}
        COMMAND ${CMAKE_COMMAND} -E touch ${_xt_probed}/${_m}.out)
    add_custom_target(qrxxt_probed_${_m} DEPENDS ${_xt_probed}/${_m}.out)
    set_target_properties(qrxxt_probed_${_m} PROPERTIES ZU_HOST_ROOT_FILE ${_xt_probed}/${_m}.out)
    zu_add_host_root_module(qrxxt_probed_${_m} "/c/zu-rt/system/${_m}.out")
endforeach()
