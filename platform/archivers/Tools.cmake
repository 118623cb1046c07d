# The archiver stand-ins: one standalone program (std and POSIX only, not the
# reader's library) that the reader's C:\TOOLS\ links point at.
# It has no fuzz target: of the archive bytes it reads only LHA headers, for
# the spelling of names the real tool already wrote (only letter case can
# change that way), and what hostile archives, names and failing tools do to
# it is covered by tests/archivers_test.cpp.
file(GLOB KESTRUNE_ARCHIVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(kestrune-archiver ${KESTRUNE_ARCHIVER_SOURCES})
target_include_directories(kestrune-archiver PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(kestrune-archiver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(kestrune-reader kestrune-archiver)
