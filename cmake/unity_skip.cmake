# Files compiled on their own in a unity build (KAV_UNITY): each defines a file-local name (a
# constant, a helper in an anonymous namespace) that another file of its batch defines too, or
# calls a helper that another file's same-named helper would make ambiguous. Such a clash stops
# the build; a file-local helper that shares only its name with another file's, with other
# parameters, compiles without a word and a call may then pick the other: give such helpers
# distinct names (or list the file here). A file taken off this list by renaming its helpers
# joins a batch again.
set(kav_unity_skip
)
foreach(f IN LISTS kav_unity_skip)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/${f} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endforeach()
