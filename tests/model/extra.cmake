# The program's model conversion run in a scratch folder, its files checked by an independent Python reader.
if(name STREQUAL "tests_model" AND NOT TEST model.program_conversion)
    add_test(NAME model.program_conversion
        COMMAND bash ${CMAKE_SOURCE_DIR}/tests/model/conversion_test.sh $<TARGET_FILE:kq29>
                ${CMAKE_SOURCE_DIR}/tests/model/data ${CMAKE_SOURCE_DIR}/tests/model/e3d_walk.py)
endif()
