# Helpers shared by the folder CMakeLists files.

# kq29_target_name(<folder> <out-var>): "renderer/opengl" -> "kq29_renderer_opengl"
function(kq29_target_name folder out)
    string(REPLACE "/" "_" flat "${folder}")
    set(${out} "kq29_${flat}" PARENT_SCOPE)
endfunction()

# kq29_library(<folder> [EXCLUDE <subfolder>...] [DEPS ...]): a static library
# of every .cpp below the folder (except main.cpp, the program's entry, and
# the subfolders named, which build something else), with the source root as
# its include directory.
function(kq29_library folder)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
    kq29_target_name(${folder} target)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    foreach(subfolder IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${folder}/${subfolder}/")
    endforeach()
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

# The launcher every test program runs under (tests/support/test_launcher.cpp): it says why a test process that fails
# ended (a signal, an out-of-memory kill, its X server gone), which a process killed outright cannot say itself. It is
# built without the sanitizers and the other options of the folders.
function(kq29_test_launcher)
    add_executable(kq29_test_launcher ${CMAKE_SOURCE_DIR}/tests/support/test_launcher.cpp)
    set_target_properties(kq29_test_launcher PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra" LINK_OPTIONS ""
                          RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    add_test(NAME support.test_launcher
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/support/test_launcher_test.sh $<TARGET_FILE:kq29_test_launcher>)
endfunction()

# ctest runs the test program through the launcher; so does the listing of its tests after the build. Set before the
# program's tests are added.
function(kq29_launched_tests target)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/kq29_test_launcher)
    add_dependencies(${target} kq29_test_launcher)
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
    # the installs of the folders the programs link, which the shared main calls (tests/support/installs.h)
    list(FILTER all_tests EXCLUDE REGEX "/installs\\.cpp$")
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
        set(whole_properties)
        if(kind STREQUAL "gl")
            set(name ${exe}_gl)
            set(labels PROPERTIES LABELS gl)
        endif()
        add_executable(${name} ${sources} ${dir}/installs.cpp ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp)
        target_link_libraries(${name} PRIVATE ${lib} GTest::gtest GTest::gmock)
        target_compile_definitions(${name} PRIVATE
            KQ29_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
            KQ29_TEST_DATA_DIR="${dir}/data")
        if(EXISTS ${dir}/extra.cmake)
            include(${dir}/extra.cmake)
        endif()
        kq29_launched_tests(${name})
        gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60 ${labels})
        # each test above runs in a process of its own; the whole program once more, in an order of chance, shows
        # a test that leaves something behind for the next (the seed stands in the output)
        add_test(NAME ${name}.whole_shuffled COMMAND ${name} --gtest_shuffle
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name}.whole_shuffled PROPERTIES TIMEOUT 1500)
        if(whole_properties)
            set_tests_properties(${name}.whole_shuffled PROPERTIES ${whole_properties})
        endif()
        if(kind STREQUAL "gl")
            set_tests_properties(${name}.whole_shuffled PROPERTIES LABELS gl)
        endif()
    endforeach()
endfunction()

# kq29_link_as_the_program(<target>): the target links every library the simulator links, and exports its symbols as
# the simulator does (the script host finds the script functions among them).
function(kq29_link_as_the_program target)
    get_target_property(libraries kq29 LINK_LIBRARIES)
    target_link_libraries(${target} PRIVATE ${libraries})
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

# The tests of the whole program (tests/program/), in programs that link every library the simulator links: the
# program's installs, in a program that runs them itself; and the program's modes in a real window on the demo
# content, with Dear ImGui's items checked: each file ending in _gl_test.cpp a program tests_program_<stem> of its own
# (labelled "gl"), since each starts a renderer, and the models the process keeps belong to the first.
function(kq29_program_tests)
    set(dir ${CMAKE_SOURCE_DIR}/tests/program)
    if(NOT EXISTS ${dir} OR NOT TARGET kq29)
        return()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "(_gl_test|/installs)\\.cpp$")
    file(GLOB gl_sources CONFIGURE_DEPENDS ${dir}/*_gl_test.cpp)
    add_executable(tests_program ${sources})
    kq29_link_as_the_program(tests_program)
    target_link_libraries(tests_program PRIVATE GTest::gtest GTest::gtest_main)
    kq29_launched_tests(tests_program)
    gtest_discover_tests(tests_program WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
    foreach(source IN LISTS gl_sources)
        get_filename_component(stem ${source} NAME_WE)
        string(REGEX REPLACE "_gl_test$" "_gl" name "tests_program_${stem}")
        # the shared test main runs the program's installs (tests/program/installs.cpp)
        add_executable(${name} ${source} ${dir}/installs.cpp ${CMAKE_SOURCE_DIR}/tests/support/test_main.cpp
                       ${CMAKE_SOURCE_DIR}/tests/application/driver_unload_gl_test.cpp)
        kq29_link_as_the_program(${name})
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
        target_compile_definitions(${name} PRIVATE KQ29_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
        kq29_check_imgui_items(${name})
        kq29_launched_tests(${name})
        # the frames move the display's one pointer: the program takes turns with the other window tests
        gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60
                             PROPERTIES LABELS gl RUN_SERIAL TRUE)
        add_test(NAME ${name}.whole_shuffled COMMAND ${name} --gtest_shuffle
                 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
        set_tests_properties(${name}.whole_shuffled PROPERTIES TIMEOUT 1500 LABELS gl RUN_SERIAL TRUE)
    endforeach()
endfunction()

# kq29_check_imgui_items(<target>): the program records the items Dear ImGui's widgets add and the ID conflicts among
# them (tests/support/imgui_items.h): the widgets' calls of the two library functions go through wrappers.
function(kq29_check_imgui_items target)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/imgui_items.cpp)
    target_link_options(${target} PRIVATE "LINKER:--wrap=_ZN5ImGui7ItemAddERK6ImRectjPS1_i"
                        "LINKER:--wrap=_ZN11ImGuiWindow5GetIDEPKcS1_")
endfunction()

# Benchmarks of a folder live in bench/<folder>/, one program per file, with the installs of the folder's tests.
function(kq29_folder_benchmarks folder)
    set(dir ${CMAKE_SOURCE_DIR}/bench/${folder})
    kq29_target_name(${folder} lib)
    if(NOT EXISTS ${dir} OR NOT TARGET ${lib})
        return()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    string(REPLACE "kq29_" "bench_" prefix ${lib})
    # the higher folders a folder's benchmarks drive it through (KQ29_BENCH_LINKS_<folder>)
    set(drivers)
    foreach(other IN LISTS KQ29_BENCH_LINKS_${folder})
        kq29_target_name(${other} driver)
        list(APPEND drivers ${driver})
    endforeach()
    foreach(source IN LISTS sources)
        get_filename_component(stem ${source} NAME_WE)
        add_executable(${prefix}_${stem} ${source} ${CMAKE_SOURCE_DIR}/tests/${folder}/installs.cpp
                       ${CMAKE_SOURCE_DIR}/bench/support/bench_main.cpp)
        target_link_libraries(${prefix}_${stem} PRIVATE ${lib} ${drivers} benchmark::benchmark)
        # benchmarks that read the content tree (shaders, settings) find it here
        target_compile_definitions(${prefix}_${stem} PRIVATE KQ29_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    endforeach()
endfunction()

# The benchmarks of the whole program (bench/program/): one program per file, linking every library the simulator links
# and running its installs itself, as the simulator's main does.
function(kq29_program_benchmarks)
    set(dir ${CMAKE_SOURCE_DIR}/bench/program)
    if(NOT EXISTS ${dir} OR NOT TARGET kq29)
        return()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    foreach(source IN LISTS sources)
        get_filename_component(stem ${source} NAME_WE)
        add_executable(bench_program_${stem} ${source})
        kq29_link_as_the_program(bench_program_${stem})
        target_link_libraries(bench_program_${stem} PRIVATE ${CMAKE_DL_LIBS})
    endforeach()
endfunction()

# kq29_linked_libraries(<target> <out-var>): the kq29_* libraries the target links, directly or through others.
function(kq29_linked_libraries target out)
    set(found)
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        get_target_property(type ${current} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link IN LISTS links)
            if(link MATCHES "^kq29_" AND TARGET ${link} AND NOT link IN_LIST found)
                list(APPEND found ${link})
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

# kq29_name_linked_folders(<directory>): gives every program made in the directory and below it the list of the
# folders it links (core/installs.h), as the text kq29_linked_folders: "core application gfx ...".
function(kq29_name_linked_folders directory)
    get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type STREQUAL "EXECUTABLE")
            continue()
        endif()
        kq29_linked_libraries(${target} libraries)
        list(TRANSFORM libraries REPLACE "^kq29_" "")
        list(SORT libraries)
        list(JOIN libraries " " text)
        set(source ${CMAKE_BINARY_DIR}/linked_folders/${target}.cpp)
        file(CONFIGURE OUTPUT ${source}
             CONTENT "// Made by the build: the folders this program links.\nextern \"C\" char const kq29_linked_folders[] = \"${text}\";\n")
        target_sources(${target} PRIVATE ${source})
    endforeach()
    get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        kq29_name_linked_folders(${subdirectory})
    endforeach()
endfunction()
