# Scripts in the tests find the script functions among the test program's exported symbols, as they do in the
# program; and the program exports every one of them.
if(name STREQUAL "tests_events")
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    if(NOT TEST events.program_script_exports)
        add_test(NAME events.program_script_exports
            COMMAND bash ${CMAKE_SOURCE_DIR}/tests/events/program/script_exports_test.sh $<TARGET_FILE:kq29>)
    endif()
endif()
