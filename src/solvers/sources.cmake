target_sources(kav PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/csr_matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/five_point.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ilutp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/krylov.cpp
  ${CMAKE_CURRENT_LIST_DIR}/point_solvers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/series.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/solver_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vector_kernels.cpp
)
