# Helpers shared by the folder CMakeLists files.

# kq29_target_name(<folder> <out-var>): "renderer/opengl" -> "kq29_renderer_opengl"
function(kq29_target_name folder out)
    string(REPLACE "/" "_" flat "${folder}")
    set(${out} "kq29_${flat}" PARENT_SCOPE)
endfunction()

# kq29_library(<folder> [DEPS ...]): a static library of every .cpp below the
# folder (except main.cpp, the program's entry), with the source root as its
# include directory.
function(kq29_library folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    kq29_target_name(${folder} target)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(sources)
        add_library(${target} STATIC ${sources})
        target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    else()
        # a folder whose code is headers only, so far
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
        target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    endif()
endfunction()

# Tests of a folder live in tests/<folder>/. Files ending in _gl_test.cpp need
# an OpenGL context and go into a separate program labelled "gl".
function(kq29_folder_tests folder)
    set(dir ${CMAKE_SOURCE_DIR}/tests/${folder})
    kq29_target_name(${folder} lib)
    if(NOT EXISTS ${dir} OR NOT TARGET ${lib})
        return()
    endif()
    file(GLOB all_tests CONFIGURE_DEPENDS ${dir}/*.cpp)
    set(gl_tests ${all_tests})
    list(FILTER gl_tests INCLUDE REGEX "_gl_test\\.cpp$")
    set(plain_tests ${all_tests})
    list(FILTER plain_tests EXCLUDE REGEX "_gl_test\\.cpp$")
    string(REPLACE "kq29_" "tests_" exe ${lib})
    foreach(kind plain gl)
        set(sources ${${kind}_tests})
        if(NOT sources)
            continue()
        endif()
        set(name ${exe})
        set(labels)
        if(kind STREQUAL "gl")
            set(name ${exe}_gl)
            set(labels PROPERTIES LABELS gl)
        endif()
        add_executable(${name} ${sources})
        target_link_libraries(${name} PRIVATE ${lib} GTest::gtest GTest::gtest_main GTest::gmock)
        target_compile_definitions(${name} PRIVATE
            KQ29_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            KQ29_TEST_DATA_DIR="${dir}/data")
        if(EXISTS ${dir}/extra.cmake)
            include(${dir}/extra.cmake)
        endif()
        gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60 ${labels})
        # each test above runs in a process of its own; the whole program once more, in an order of chance, shows
        # a test that leaves something behind for the next (the seed stands in the output)
        add_test(NAME ${name}.whole_shuffled COMMAND ${name} --gtest_shuffle
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name}.whole_shuffled PROPERTIES TIMEOUT 1500)
        if(kind STREQUAL "gl")
            set_tests_properties(${name}.whole_shuffled PROPERTIES LABELS gl)
        endif()
    endforeach()
endfunction()

# Benchmarks of a folder live in bench/<folder>/, one program per file.
function(kq29_folder_benchmarks folder)
    set(dir ${CMAKE_SOURCE_DIR}/bench/${folder})
    kq29_target_name(${folder} lib)
    if(NOT EXISTS ${dir} OR NOT TARGET ${lib})
        return()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    string(REPLACE "kq29_" "bench_" prefix ${lib})
    foreach(source IN LISTS sources)
        get_filename_component(stem ${source} NAME_WE)
        add_executable(${prefix}_${stem} ${source})
        target_link_libraries(${prefix}_${stem} PRIVATE ${lib} benchmark::benchmark benchmark::benchmark_main)
    endforeach()
endfunction()
