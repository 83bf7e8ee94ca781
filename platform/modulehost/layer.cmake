# The controller's module loader on this machine: the program zu-rt-host, which loads
# kestrort.out (or the module named with --module) and runs it from start-up to clean-up.
# The kernel stand-in and the time service are linked into it whole and exported, as the
# controller's kernel provides its names to every module it loads.
set(_mh ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_modulehost STATIC ${_mh}/hostOptions.cpp ${_mh}/hostRoot.cpp ${_mh}/hostRun.cpp)
target_include_directories(platform_modulehost PUBLIC ${_mh}/include)
target_link_libraries(platform_modulehost PUBLIC platform_vxworks PRIVATE zu_warnings)

set(_mh_generated ${CMAKE_BINARY_DIR}/platform/modulehost)
add_executable(zu-rt-host ${_mh}/zuRtHostMain.cpp)
target_include_directories(zu-rt-host PRIVATE ${_mh_generated})
target_link_libraries(zu-rt-host PRIVATE platform_modulehost zu_warnings Threads::Threads ${CMAKE_DL_LIBS})
target_link_options(zu-rt-host PRIVATE "LINKER:--whole-archive" $<TARGET_FILE:platform_vxworks>
    $<TARGET_FILE:platform_timeservice> "LINKER:--no-whole-archive")
add_dependencies(zu-rt-host platform_vxworks platform_timeservice)
set_target_properties(zu-rt-host PROPERTIES ENABLE_EXPORTS ON RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# zu_add_host_root_module(<target> <controller path>): the module file <target> builds goes into
# every fresh root zu-rt-host makes, at <controller path> (such as "/c/zu-rt/system/x.out").
function(zu_add_host_root_module target controller_path)
    set_property(GLOBAL APPEND PROPERTY ZU_HOST_ROOT_MODULES "${target}|${controller_path}")
endfunction()

# A custom target has no file of its own: it names the file it writes in ZU_HOST_ROOT_FILE.
function(zu_host_root_file target out)
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "UTILITY")
        get_target_property(_file ${target} ZU_HOST_ROOT_FILE)
        set(${out} "${_file}" PARENT_SCOPE)
    else()
        set(${out} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    endif()
endfunction()

# Once every folder is read: the module the host loads by default (kestrort.out, when the build
# makes it) and the list of root modules, written into a header of the host's own.
function(zu_modulehost_finish)
    set(_module "")
    if(TARGET kestrort)
        set(_module "$<TARGET_FILE:kestrort>")
        add_dependencies(zu-rt-host kestrort)
    endif()
    set(_entries "")
    get_property(_list GLOBAL PROPERTY ZU_HOST_ROOT_MODULES)
    foreach(_entry IN LISTS _list)
        string(REPLACE "|" ";" _parts "${_entry}")
        list(GET _parts 0 _target)
        list(GET _parts 1 _path)
        zu_host_root_file(${_target} _file)
        string(APPEND _entries "{\"${_file}\", \"${_path}\"}, ")
        add_dependencies(zu-rt-host ${_target})
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/platform/modulehost/zuRtHostBuild.h CONTENT
"// Made by the build (platform/modulehost/layer.cmake).
#pragma once
#define ZU_RT_HOST_RUNTIME \"${CMAKE_SOURCE_DIR}/runtime\"
#define ZU_RT_HOST_MODULE \"${_module}\"
#define ZU_RT_HOST_ROOT_MODULES ${_entries}
")
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zu_modulehost_finish)
