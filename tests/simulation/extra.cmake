# Scenery scripts find the script functions among the program's exported symbols, as they do in the program.
if(name STREQUAL "tests_simulation")
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
endif()
