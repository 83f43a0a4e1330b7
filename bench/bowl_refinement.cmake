# The moving shoreline's refinement study (run by hand: it runs kav2d at three resolutions).
add_executable(bowl_refinement ${CMAKE_CURRENT_LIST_DIR}/bowl_refinement.cpp)
target_link_libraries(bowl_refinement PRIVATE kav GTest::gtest PkgConfig::HDF5)
target_include_directories(bowl_refinement PRIVATE ${CMAKE_SOURCE_DIR}/tests)
