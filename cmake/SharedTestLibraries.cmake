# The test programs of the sanitizer build link shared copies of the project's libraries.
#
# A static link put most of the libraries into every test program: with the sanitizers' check
# data and its relocations, some hundreds of megabytes each, so linking them cost about as much as
# compiling the whole tree. Each library's shared copy, <library>-shared (libquorvant_<…>-tests.so
# in lib/tests), is linked once from the object files the static library is made of, so nothing
# compiles twice. The program, its modules and the benchmarks link the static libraries as before,
# and so do the release build and any build without QUORVANT_SHARED_TEST_LIBS.
#
# Object libraries (the catalogue) stay object files in each test program: the leak checker's
# suppressions must be the program's.
#
# Every static or object library of the project is made by quorvant_add_library, which makes its
# shared copy where the library is defined, so the copy sees the same imported targets
# (pkg-config's, Qt's) as the library; its links are drawn once every library exists
# (quorvant_link_tests_shared), which also names any library made without it.

# quorvant_add_library(<name> STATIC|OBJECT <sources…>): a library of the project.
function(quorvant_add_library name type)
    add_library(${name} ${type} ${ARGN})
    if(NOT (QUORVANT_TESTS AND QUORVANT_SHARED_TEST_LIBS))
        return()
    endif()
    if(type STREQUAL "STATIC")
        add_library(${name}-shared SHARED EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${name}>)
        set_target_properties(${name}-shared PROPERTIES
            LINKER_LANGUAGE CXX OUTPUT_NAME ${name}-tests
            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib/tests)
    elseif(type STREQUAL "OBJECT")
        add_library(${name}-shared INTERFACE)
        set_property(TARGET ${name}-shared PROPERTY INTERFACE_LINK_LIBRARIES
                     "$<TARGET_OBJECTS:${name}>")
        add_dependencies(${name}-shared ${name})
    else()
        message(FATAL_ERROR "quorvant_add_library(${name} ${type}): STATIC or OBJECT only")
    endif()
    set_property(GLOBAL APPEND PROPERTY QUORVANT_SHARED_COPIES ${name})
endfunction()

# Every static or object library named quorvant_* under `dir`, for the check that each has its copy.
function(quorvant_project_libraries dir out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(target MATCHES "^quorvant_" AND type MATCHES "^(STATIC|OBJECT)_LIBRARY$")
            list(APPEND found ${target})
        endif()
    endforeach()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        quorvant_project_libraries(${child} more)
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# `items` with each library that has a shared copy replaced by that copy.
function(quorvant_shared_links items out)
    set(result)
    foreach(item IN LISTS items)
        if(item MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
            if(TARGET ${CMAKE_MATCH_1}-shared)
                set(item "$<LINK_ONLY:${CMAKE_MATCH_1}-shared>")
            endif()
        elseif(NOT item MATCHES "[$<>;]" AND TARGET ${item}-shared)
            set(item ${item}-shared)
        endif()
        list(APPEND result "${item}")
    endforeach()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# Gives `twin` the usage requirements of `lib`, with its links to other libraries of the project
# pointing at their shared copies.
function(quorvant_copy_usage lib twin)
    foreach(property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
                     INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES
                     INTERFACE_LINK_OPTIONS INTERFACE_LINK_DIRECTORIES)
        get_target_property(value ${lib} ${property})
        if(value)
            set_property(TARGET ${twin} APPEND PROPERTY ${property} "${value}")
        endif()
    endforeach()
    get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    if(links)
        quorvant_shared_links("${links}" links)
        set_property(TARGET ${twin} APPEND PROPERTY INTERFACE_LINK_LIBRARIES "${links}")
    endif()
    # A library that builds a module first (a family's declarations and its work) keeps doing so.
    get_target_property(deps ${lib} MANUALLY_ADDED_DEPENDENCIES)
    if(deps)
        add_dependencies(${twin} ${deps})
    endif()
endfunction()

# Called once every target exists: draws the shared copies' links and points the test programs
# (QUORVANT_TEST_PROGRAMS) at them.
function(quorvant_link_tests_shared)
    # A library made with a plain add_library would be linked statically into test programs beside
    # the shared copies of what it links, so each would hold two copies of those.
    quorvant_project_libraries(${PROJECT_SOURCE_DIR} all)
    get_property(libraries GLOBAL PROPERTY QUORVANT_SHARED_COPIES)
    foreach(lib IN LISTS all)
        if(NOT lib IN_LIST libraries)
            message(FATAL_ERROR "${lib}: made with add_library; quorvant_add_library gives the "
                                "test programs its shared copy")
        endif()
    endforeach()
    foreach(lib IN LISTS libraries)
        quorvant_copy_usage(${lib} ${lib}-shared)
        get_target_property(type ${lib} TYPE)
        get_target_property(links ${lib} LINK_LIBRARIES)
        if(type STREQUAL "STATIC_LIBRARY" AND links)
            quorvant_shared_links("${links}" links)
            set_property(TARGET ${lib}-shared PROPERTY LINK_LIBRARIES "${links}")
        endif()
    endforeach()
    get_property(programs GLOBAL PROPERTY QUORVANT_TEST_PROGRAMS)
    foreach(program IN LISTS programs)
        get_target_property(links ${program} LINK_LIBRARIES)
        quorvant_shared_links("${links}" links)
        set_property(TARGET ${program} PROPERTY LINK_LIBRARIES "${links}")
    endforeach()
endfunction()
