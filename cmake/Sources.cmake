# How every folder finds its sources: by a glob, so a new .cpp is built without a line in any
# CMakeLists.txt, and a check once every target exists that each .cpp under src/ and tests/ is
# built by exactly one target.

# quorvant_sources(<var> [<pattern>…] [EXCLUDE <pattern>…]): the .cpp files that match the
# patterns, relative to the current folder (`*.cpp`, the folder's own files, when none is given),
# less those EXCLUDE matches, as absolute paths in a fixed order. The build configures again when a
# file comes or goes. Where a folder's files go to several targets, each target but one takes a
# subfolder (`work/*.cpp`) or a pattern of its own (`*CliTest.cpp`), and the one left takes the
# rest: `quorvant_sources(sources EXCLUDE *CliTest.cpp)`.
function(quorvant_sources var)
    cmake_parse_arguments(S "" "" "EXCLUDE" ${ARGN})
    set(patterns ${S_UNPARSED_ARGUMENTS})
    if(NOT patterns)
        set(patterns *.cpp)
    endif()
    # A pattern may be a path another call returned.
    list(TRANSFORM patterns PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    list(TRANSFORM S_EXCLUDE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
    set(found)
    foreach(pattern IN LISTS patterns)
        file(GLOB matched CONFIGURE_DEPENDS ${pattern})
        if(NOT matched)
            message(FATAL_ERROR "quorvant_sources: ${pattern} matches no file")
        endif()
        list(APPEND found ${matched})
    endforeach()
    foreach(pattern IN LISTS S_EXCLUDE)
        file(GLOB matched CONFIGURE_DEPENDS ${pattern})
        if(matched)
            list(REMOVE_ITEM found ${matched})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES found)
    list(SORT found)
    set(${var} ${found} PARENT_SCOPE)
endfunction()

# quorvant_unbuilt_sources(<file>…): sources this configuration builds on purpose with no target
# (a fuzzing build's own driver, say), so the check below passes them over.
function(quorvant_unbuilt_sources)
    foreach(file IN LISTS ARGN)
        get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        set_property(GLOBAL APPEND PROPERTY QUORVANT_UNBUILT_SOURCES ${file})
    endforeach()
endfunction()

# The sources of every target defined in `dir` and the folders below it, one entry per target that
# lists a source (what a target takes as another's objects, $<TARGET_OBJECTS:…>, is not listed).
function(quorvant_target_sources dir out)
    set(found)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        if(NOT sources)
            continue()
        endif()
        get_target_property(source_dir ${target} SOURCE_DIR)
        # A file a target lists twice is compiled once.
        set(own)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\$<" OR NOT source MATCHES "\\.cpp$")
                continue()
            endif()
            get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
            list(APPEND own "${source}|${target}")
        endforeach()
        list(REMOVE_DUPLICATES own)
        list(APPEND found ${own})
    endforeach()
    get_property(children DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        quorvant_target_sources(${child} more)
        list(APPEND found ${more})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# quorvant_check_sources(<folder>…): fails the configure when a .cpp under one of the folders (of
# the project) is built by no target, a file nothing compiles, or by two, a file compiled twice.
function(quorvant_check_sources)
    set(tree)
    foreach(folder IN LISTS ARGN)
        file(GLOB_RECURSE files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND tree ${files})
    endforeach()
    get_property(unbuilt GLOBAL PROPERTY QUORVANT_UNBUILT_SOURCES)
    quorvant_target_sources(${PROJECT_SOURCE_DIR} built)
    foreach(entry IN LISTS built)
        string(REGEX REPLACE "\\|[^|]*$" "" file "${entry}")
        string(REGEX REPLACE "^.*\\|" "" target "${entry}")
        string(MAKE_C_IDENTIFIER "${file}" key)
        list(APPEND by_${key} ${target})
    endforeach()
    set(faults)
    foreach(file IN LISTS tree)
        if(file IN_LIST unbuilt)
            continue()
        endif()
        string(MAKE_C_IDENTIFIER "${file}" key)
        set(targets ${by_${key}})
        file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
        list(LENGTH targets count)
        if(count EQUAL 0)
            string(APPEND faults "\n  ${name}: built by no target (is its folder globbed?)")
        elseif(count GREATER 1)
            list(JOIN targets ", " targets)
            string(APPEND faults "\n  ${name}: built by ${count} targets (${targets})")
        endif()
    endforeach()
    if(faults)
        message(FATAL_ERROR "Each source is built by one target; these are not:${faults}\n"
                            "Give a source to one target, in a folder that target's glob reads "
                            "(quorvant_sources in cmake/Sources.cmake); what another binary needs "
                            "of it, it links.")
    endif()
endfunction()
