# The archiver stand-ins: one standalone program (std and POSIX only, not the
# reader's library) that the reader's C:\TOOLS\ links point at. Its workings
# are a library of their own, so that tests can drive them directly and the
# fuzz target can reach the archive header readers.
file(GLOB KESTRUNE_ARCHIVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
list(REMOVE_ITEM KESTRUNE_ARCHIVER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/archiver_main.cpp)
add_library(kestrune-archiver-core STATIC ${KESTRUNE_ARCHIVER_SOURCES})
target_include_directories(kestrune-archiver-core PUBLIC ${CMAKE_SOURCE_DIR})
add_executable(kestrune-archiver ${CMAKE_CURRENT_LIST_DIR}/archiver_main.cpp)
target_link_libraries(kestrune-archiver PRIVATE kestrune-archiver-core)
set_target_properties(kestrune-archiver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_dependencies(kestrune-reader kestrune-archiver)
# Not a command of its own: installed where the reader looks for it.
install(TARGETS kestrune-archiver RUNTIME DESTINATION ${KESTRUNE_INSTALL_LIBDIR})
# It starts once for every packet unpacked or packed: without the C++
# runtime to load and bind, it starts in about half the time. Sanitized
# builds keep the shared runtime their checks expect.
if(NOT KESTRUNE_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_link_options(kestrune-archiver PRIVATE -static-libstdc++ -static-libgcc)
endif()
