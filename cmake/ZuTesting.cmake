# GoogleTest from Debian's source package, built with our own toolchain so that
# the cross build needs nothing prebuilt.
set(ZU_GTEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${ZU_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(ZU_TEST_ENVIRONMENT "LC_ALL=C" "TZ=UTC0")

# zu_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [ENVIRONMENT <k=v...>])
# One executable, one CTest entry. Each test gets a file-system root of its own.
function(zu_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/RunUnderCtest.cpp)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main zu_warnings)
    set(_root "${CMAKE_BINARY_DIR}/testroot/${name}")
    file(MAKE_DIRECTORY ${_root})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT 600
        ENVIRONMENT "${ZU_TEST_ENVIRONMENT};ZU_RT_ROOT=${_root};ZU_TEST_TMP=${_root};${T_ENVIRONMENT}")
endfunction()

# zu_add_test_module(<name> TEST <test> SOURCES <files...> [LIBS <targets...>]
#                     [OUTPUT_NAME <file name>] [SUFFIX <extension>])
# A loadable module <name>.out (or <file name><extension>) for one test, built before it into the
# system directory of that test's controller file system (<its root>/c/zu-rt/system). Names a
# module needs from the test itself resolve when it is loaded (the test then sets ENABLE_EXPORTS).
function(zu_add_test_module name)
    cmake_parse_arguments(M "" "TEST;OUTPUT_NAME;SUFFIX" "SOURCES;LIBS" ${ARGN})
    if(NOT M_SUFFIX)
        set(M_SUFFIX ".out")
    endif()
    if(NOT M_OUTPUT_NAME)
        set(M_OUTPUT_NAME ${name})
    endif()
    add_library(${name} MODULE ${M_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX "${M_SUFFIX}" OUTPUT_NAME "${M_OUTPUT_NAME}"
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/testroot/${M_TEST}/c/zu-rt/system")
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE zu_warnings ${M_LIBS})
    add_dependencies(${M_TEST} ${name})
endfunction()

# zu_link_whole_product(<test> [<includes variable>])
# Links every product archive whole into the test and exports its names, as in the controller's
# symbol table, so that modules the test loads find whatever they use of the engine. The optional
# variable receives the archives' include folders.
function(zu_link_whole_product test)
    set_target_properties(${test} PROPERTIES ENABLE_EXPORTS ON)
    get_property(_layers GLOBAL PROPERTY ZU_PLATFORM_LAYERS)
    set(_archives zu_engine zu_vor ${_layers})
    set(_whole "")
    set(_includes "")
    foreach(_a IN LISTS _archives)
        get_target_property(_type ${_a} TYPE)
        if(_type STREQUAL "STATIC_LIBRARY")
            list(APPEND _whole $<TARGET_FILE:${_a}>)
        endif()
        list(APPEND _includes $<TARGET_PROPERTY:${_a},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_link_options(${test} PRIVATE "LINKER:--whole-archive" ${_whole} "LINKER:--no-whole-archive")
    # The whole product, as the loadable module links it: with the module's entry, which the
    # engine archive leaves out.
    target_sources(${test} PRIVATE ${CMAKE_SOURCE_DIR}/zu/kestro/kestrort/main.cpp)
    if(ARGC GREATER 1)
        set(${ARGV1} "${_includes}" PARENT_SCOPE)
    endif()
endfunction()

# zu_add_monad_test_modules(<test> [DIRECTORY <controller directory>] [MODULES <file> <source> ...])
# The monad libraries of tests/support/monads in the test's system directory (or in the directory
# given, below the test's root, such as "c/zu-rt/store"): Alarm.MND (classes "Alarm" and "Siren"),
# Silent.mnd (its entry answers null) and Mute.mnd (no entry), and each further <file> built from
# tests/support/monads/<source>. They are built against the engine as a monad library is on the
# controller: every name they use resolves from the test executable, which therefore carries the
# whole product and exports its names, together with the functions through which the modules
# report what they release and ask the test about the calls they answer
# (support/monads/ModuleReports.h).
function(zu_add_monad_test_modules test)
    cmake_parse_arguments(M "" "DIRECTORY" "MODULES" ${ARGN})
    set(_monads ${CMAKE_SOURCE_DIR}/tests/support/monads)
    target_sources(${test} PRIVATE ${_monads}/ModuleReports.cpp)
    zu_link_whole_product(${test} _includes)
    set(_modules Alarm.MND AlarmLibrary.cpp Silent.mnd SilentLibrary.cpp Mute.mnd MuteLibrary.cpp ${M_MODULES})
    while(_modules)
        list(POP_FRONT _modules _module _source)
        string(REGEX MATCH "^[^.]*" _stem ${_module})
        string(REGEX MATCH "[.].*$" _suffix ${_module})
        set(_target ${test}_${_stem}_module)
        zu_add_test_module(${_target} TEST ${test} OUTPUT_NAME ${_stem} SUFFIX ${_suffix}
            SOURCES ${_monads}/${_source})
        target_include_directories(${_target} PRIVATE ${_includes})
        if(M_DIRECTORY)
            set_target_properties(${_target} PROPERTIES
                LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/testroot/${test}/${M_DIRECTORY}")
        endif()
    endwhile()
endfunction()

# Every tests/<path>/<x>_test.cpp becomes the test executable <path>_<x>_test,
# linked against the product libraries. Folders with special needs add a
# tests.cmake of their own (and list there the sources they build themselves).
function(zu_add_globbed_tests root)
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS RELATIVE ${root} ${root}/*_test.cpp)
    file(GLOB_RECURSE _custom CONFIGURE_DEPENDS ${root}/*tests.cmake)
    set(ZU_CUSTOM_TEST_SOURCES "")
    foreach(_c IN LISTS _custom)
        include(${_c})
    endforeach()
    foreach(_t IN LISTS _tests)
        if(${root}/${_t} IN_LIST ZU_CUSTOM_TEST_SOURCES)
            continue()
        endif()
        string(REPLACE "/" "_" _name ${_t})
        string(REPLACE ".cpp" "" _name ${_name})
        zu_add_gtest(${_name} SOURCES ${root}/${_t} LIBS zu_product_for_tests)
    endforeach()
endfunction()
