# Files compiled on their own in a unity build (KAV_UNITY): each would define a file-local name (a
# constant, a helper in an anonymous namespace) that another file of its batch defines too, or
# call a helper that another file's same-named helper would make ambiguous. Such a clash stops
# the build; a file-local helper that shares only its name with another file's, with other
# parameters, compiles without a word and a call may then pick the other: give such helpers
# distinct names (or list the file here). A file
# added to a target shifts the batches after it, so scripts/unity_names.py BUILD_DIR lists the
# file-local names that two files of one batch share (a `using namespace` at file scope reaches
# the batch's later files too).
# src/solvers/ilutp.cpp compiles on its own for another reason: the step's phase benchmark
# (bench/flow_step_phases.cmake) times the factorisation and the substitutions by wrapping their
# symbols at link time, which sees only calls between object files; in a batch with its callers
# (krylov.cpp, solve.cpp) every call stays inside one object and the phases read 0.
set(kav_unity_skip
  src/solvers/ilutp.cpp
)
foreach(f IN LISTS kav_unity_skip)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
