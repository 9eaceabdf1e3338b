# The Windows program: the service host's main (main_win.cpp) around the
# agent. The service host itself is part of the agent's library, so the
# probe and the tests link the same code.
target_sources(kx3agentcore PRIVATE kx3service.cpp kx3scm_win.cpp)
add_executable(kx3agent main_win.cpp)
target_link_libraries(kx3agent PRIVATE kx3core)
set_target_properties(kx3agent PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}"
  ENABLE_EXPORTS ON)
