# The built program run in scratch folders: exit codes, the usage line, the model conversion and the log files; and
# the same entry with a test renderer and the program's scenario loader, so that start-up can run past the renderer.
if(name STREQUAL "tests_application" AND NOT TARGET tests_application_program)
    add_executable(tests_application_program ${CMAKE_SOURCE_DIR}/tests/application/program/with_renderer_main.cpp)
    target_link_libraries(tests_application_program PRIVATE kq29_application kq29_simulation)
    set(script ${CMAKE_SOURCE_DIR}/tests/application/program/program_test.sh)
    add_test(NAME application.program_entry
        COMMAND bash ${script} entry $<TARGET_FILE:kq29> $<TARGET_FILE:tests_application_program>)
    add_test(NAME application.program_startup
        COMMAND bash ${script} startup $<TARGET_FILE:kq29> $<TARGET_FILE:tests_application_program>)
    set_tests_properties(application.program_startup PROPERTIES LABELS gl)
endif()
# The outside links seen from their far ends: a companion program on the real sockets and the motion platform's
# UDP and TCP receivers, written in Python against a small simulator side.
if(name STREQUAL "tests_application" AND NOT TARGET tests_application_outside_links)
    add_executable(tests_application_outside_links ${CMAKE_SOURCE_DIR}/tests/application/program/outside_links_peer.cpp)
    target_link_libraries(tests_application_outside_links PRIVATE kq29_application)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME application.outside_links
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/application/program/outside_links_test.py
                $<TARGET_FILE:tests_application_outside_links>)
    set_tests_properties(application.outside_links PROPERTIES TIMEOUT 240)
endif()
