# A session on loopback sockets between processes of a small program built from the real main loop: a server, two
# clients that stay in step, a third that catches up, and hostile peers written in Python.
if(name STREQUAL "tests_network" AND NOT TARGET tests_network_session_peer)
    add_executable(tests_network_session_peer ${CMAKE_SOURCE_DIR}/tests/network/program/session_peer.cpp)
    target_link_libraries(tests_network_session_peer PRIVATE kq29_network)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME network.session
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/network/program/session_test.py
                $<TARGET_FILE:tests_network_session_peer>)
    set_tests_properties(network.session PROPERTIES TIMEOUT 280)
endif()
# Two users driving two of the demo's trains through one server, and a third process watching, each a process on
# loopback sockets with the real driving mode over a scratch copy of content/.
if(name STREQUAL "tests_network" AND NOT TARGET tests_network_driving_peer)
    add_executable(tests_network_driving_peer ${CMAKE_SOURCE_DIR}/tests/network/program/driving_peer.cpp)
    target_link_libraries(tests_network_driving_peer PRIVATE kq29_network kq29_ui)
    add_test(NAME network.driving_session
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/network/program/driving_session_test.py
                $<TARGET_FILE:tests_network_driving_peer> ${CMAKE_SOURCE_DIR}/content)
    set_tests_properties(network.driving_session PROPERTIES TIMEOUT 280)
endif()
