# The host's own parts, in-process; and the host program itself, run as the user runs it (under
# the emulator on the cross build) on a stand-in module and, when the build makes it, on
# kestrort.out.
set(_mh_tests ${CMAKE_CURRENT_LIST_DIR})
zu_add_gtest(platform_modulehost_HostParts_test SOURCES ${_mh_tests}/HostParts_test.cpp
    LIBS platform_modulehost zu_product_for_tests)

set(_mh_run platform_modulehost_ZuRtHost_test)
zu_add_gtest(${_mh_run} SOURCES ${_mh_tests}/ZuRtHost_test.cpp LIBS platform_modulehost zu_product_for_tests)
zu_add_test_module(${_mh_run}_probe TEST ${_mh_run} OUTPUT_NAME probe SOURCES ${_mh_tests}/modules/ProbeModule.cpp)
zu_add_test_module(${_mh_run}_noinit TEST ${_mh_run} OUTPUT_NAME noinit SOURCES ${_mh_tests}/modules/ProbeModule.cpp)
target_compile_definitions(${_mh_run}_noinit PRIVATE ZU_PROBE_NO_INIT)
foreach(_m ${_mh_run}_probe ${_mh_run}_noinit)
    target_include_directories(${_m} PRIVATE $<TARGET_PROPERTY:platform_vxworks,INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()
string(REPLACE ";" " " _mh_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
set(_mh_system "${CMAKE_BINARY_DIR}/testroot/${_mh_run}/c/zu-rt/system")
target_compile_definitions(${_mh_run} PRIVATE
    ZU_RT_HOST_COMMAND="${_mh_emulator} $<TARGET_FILE:zu-rt-host>"
    ZU_RT_HOST_RUNTIME="${CMAKE_SOURCE_DIR}/runtime"
    ZU_PROBE_MODULE="${_mh_system}/probe.out" ZU_NOINIT_MODULE="${_mh_system}/noinit.out")
if(TARGET kestrort)
    target_compile_definitions(${_mh_run} PRIVATE ZU_RT_HOST_HAS_KESTRORT)
endif()
target_include_directories(${_mh_run} PRIVATE ${CMAKE_BINARY_DIR}/platform/modulehost)
add_dependencies(${_mh_run} zu-rt-host)
list(APPEND ZU_CUSTOM_TEST_SOURCES ${_mh_tests}/HostParts_test.cpp ${_mh_tests}/ZuRtHost_test.cpp)

# The main job end to end, when the build makes kestrort.out: the host runs the engine on a fresh
# root and the client program talks to it over loopback; ZU_WENDO_PORT=0 lets the engine take a
# free port, which its console names, so that parallel tests never meet on one.
if(TARGET kestrort)
    set(_mh_session platform_modulehost_EngineSession_test)
    zu_add_gtest(${_mh_session} SOURCES ${_mh_tests}/EngineSession_test.cpp LIBS zu_product_for_tests
        ENVIRONMENT ZU_WENDO_PORT=0)
    target_compile_definitions(${_mh_session} PRIVATE
        ZU_RT_HOST_COMMAND="${_mh_emulator} $<TARGET_FILE:zu-rt-host>"
        WENDOCLIENT_COMMAND="${_mh_emulator} $<TARGET_FILE:wendoclient>")
    add_dependencies(${_mh_session} zu-rt-host wendoclient)
    list(APPEND ZU_CUSTOM_TEST_SOURCES ${_mh_tests}/EngineSession_test.cpp)
endif()
