# The configuration storage service: its interfaces (include/), the test controls and the image
# reader (platform_zel), and its two modules, zelutils.out and zel.out, which the product loads
# from the system directory at run time.
set(_zel ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_zel STATIC ${_zel}/zelImage.cpp ${_zel}/zelTestAccess.cpp)
target_include_directories(platform_zel PUBLIC ${_zel}/include ${_zel})
target_link_libraries(platform_zel PUBLIC platform_vxworks PRIVATE zu_warnings)
set_property(GLOBAL APPEND PROPERTY ZU_PLATFORM_LAYERS platform_zel)

add_library(zel_utils_module MODULE ${_zel}/module/zelutils.cpp)
add_library(zel_store_module MODULE ${_zel}/module/zelStore.cpp ${_zel}/zelImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../vxworks/zuRtFs.cpp)
foreach(_m zel_utils_module zel_store_module)
    target_include_directories(${_m} PRIVATE ${_zel}/include ${_zel} ${_zel}/module
        ${CMAKE_CURRENT_LIST_DIR}/../vxworks/include)
    target_link_libraries(${_m} PRIVATE zu_warnings Threads::Threads)
    set_target_properties(${_m} PROPERTIES PREFIX "" SUFFIX ".out")
endforeach()
set_target_properties(zel_utils_module PROPERTIES OUTPUT_NAME zelutils)
set_target_properties(zel_store_module PROPERTIES OUTPUT_NAME zel)
target_compile_definitions(zel_store_module PRIVATE ZU_DEFAULT_RT_ROOT="${ZU_DEFAULT_RT_ROOT}")

# Puts both modules into the system directory of one test's controller file system.
function(zu_add_zel_modules test)
    set(_sys "${CMAKE_BINARY_DIR}/testroot/${test}/c/zu-rt/system")
    add_dependencies(${test} zel_utils_module zel_store_module)
    add_custom_command(TARGET ${test} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory ${_sys}
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:zel_utils_module> $<TARGET_FILE:zel_store_module> ${_sys}/)
endfunction()

# Both modules also go into every fresh controller root that the host runner makes (read there
# once every folder is read; nothing reads it without the runner).
set_property(GLOBAL APPEND PROPERTY ZU_HOST_ROOT_MODULES
    "zel_utils_module|/c/zu-rt/system/zelutils.out" "zel_store_module|/c/zu-rt/system/zel.out")
