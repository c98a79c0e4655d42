# Fuzz harnesses: fuzz/<folder>/<name>.cpp defines LLVMFuzzerTestOneInput and links kq29_<folder>. Its seeds are
# in fuzz/<folder>/corpus/<name>/, its optional dictionary is fuzz/<folder>/<name>.dict, and inputs that once made it
# fail (fixed since) are kept in fuzz/<folder>/findings/<name>/. Adding those files is all a new harness needs.
#
# With KQ29_FUZZ (clang) each harness is a libFuzzer program, built by the target kq29_fuzzers and run by
# tools/run-fuzzers.sh from the list build/<config>/fuzzers.txt. With KQ29_TESTS it is linked with a replay main
# instead and its seeds and findings run once as the test fuzz.<folder>.<name>.

set(KQ29_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzzers.txt)

function(kq29_folder_fuzzers folder)
    set(dir ${CMAKE_SOURCE_DIR}/fuzz/${folder})
    kq29_target_name(${folder} lib)
    if(NOT EXISTS ${dir} OR NOT TARGET ${lib})
        return()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    string(REPLACE "kq29_" "fuzz_" prefix ${lib})
    foreach(source IN LISTS sources)
        get_filename_component(stem ${source} NAME_WE)
        set(name ${prefix}_${stem})
        # initialised with the installs of the folder's tests (tests/support/installs.h)
        add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/tests/${folder}/installs.cpp
                       ${CMAKE_SOURCE_DIR}/fuzz/support/fuzz_installs.cpp)
        target_link_libraries(${name} PRIVATE ${lib})
        set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
        if(KQ29_FUZZ)
            target_link_options(${name} PRIVATE -fsanitize=fuzzer)
            add_dependencies(kq29_fuzzers ${name})
            file(APPEND ${KQ29_FUZZ_LIST} "${name}\t${CMAKE_BINARY_DIR}/fuzz/${name}\t${dir}/corpus/${stem}\t"
                                          "${dir}/${stem}.dict\t${dir}/findings/${stem}\n")
        else()
            target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/support/replay_main.cpp)
            add_test(NAME fuzz.${folder}.${stem}
                COMMAND ${name} ${dir}/corpus/${stem} ${dir}/findings/${stem})
            set_tests_properties(fuzz.${folder}.${stem} PROPERTIES LABELS fuzz TIMEOUT 120)
        endif()
    endforeach()
endfunction()

if(KQ29_FUZZ)
    add_custom_target(kq29_fuzzers)
    file(WRITE ${KQ29_FUZZ_LIST} "")
endif()
if(KQ29_FUZZ OR KQ29_TESTS)
    foreach(folder IN LISTS KQ29_FOLDERS)
        kq29_folder_fuzzers(${folder})
    endforeach()
endif()
