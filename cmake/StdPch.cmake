# The sanitizer test build parses the standard library's headers once for the project's own
# libraries and modules, as the desktop program (src/app) and the test programs (tests/) already do
# with theirs: four fifths of compiling a file of ours is reading those headers. Every file still
# includes what it uses, so the release build, which has no precompiled header, compiles the same.
#
# A precompiled header is taken only with the flags it was made with, so it is made as the
# libraries are compiled (position-independent, -pthread, which some of them get from what they
# link and all of them now get); a target whose flags still differ is named by -Winvalid-pch and
# compiles as before.
set(QUORVANT_STD_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio>
    <cstdlib> <cstring> <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set>
    <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>)

# The targets of a folder and of every folder below it.
function(quorvant_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
        quorvant_targets_below(${sub} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# quorvant_share_std_pch(): every library and module of the program (not of the tests or the
# benchmarks, which have their own) that compiles C++ and has no precompiled header of its own
# takes the shared one.
function(quorvant_share_std_pch)
    file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/quorvant_std_pch.cpp
         CONTENT "// Nothing but the precompiled headers.\n")
    add_library(quorvant_std_pch OBJECT ${CMAKE_BINARY_DIR}/quorvant_std_pch.cpp)
    target_precompile_headers(quorvant_std_pch PRIVATE ${QUORVANT_STD_PCH_HEADERS})
    target_compile_options(quorvant_std_pch PRIVATE -pthread -Winvalid-pch)
    quorvant_targets_below(${PROJECT_SOURCE_DIR} all)
    foreach(target ${all})
        get_target_property(type ${target} TYPE)
        get_target_property(dir ${target} SOURCE_DIR)
        file(RELATIVE_PATH dir ${PROJECT_SOURCE_DIR} ${dir})
        if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
           OR target STREQUAL "quorvant_std_pch" OR dir MATCHES "^(tests|bench)(/|$)")
            continue()
        endif()
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        get_target_property(sources ${target} SOURCES)
        if(own OR reused OR NOT sources MATCHES "\\.cpp(;|$)")
            continue()
        endif()
        target_precompile_headers(${target} REUSE_FROM quorvant_std_pch)
        target_compile_options(${target} PRIVATE -pthread -Winvalid-pch)
    endforeach()
endfunction()
