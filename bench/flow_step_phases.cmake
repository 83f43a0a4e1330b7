include_guard(GLOBAL)
# The phase clocks of the flow-step benchmarks: the solver's factorisation and triangular solves,
# wrapped at link time (bench/flow_step_phases.cpp).
function(kav_bench_phases target)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/flow_step_phases.cpp)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  target_link_options(${target} PRIVATE
    "LINKER:--wrap=_ZN3kav5ilutpERKNS_9CsrMatrixERKNS_14SolverSettingsERNS_10IluFactorsE"
    "LINKER:--wrap=_ZN3kav9ilu_solveERNS_10IluFactorsEPKdPd"
    "LINKER:--wrap=_ZN3kav16ilu_solve_scaledERNS_10IluFactorsEdPdS2_")
endfunction()
