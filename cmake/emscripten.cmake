# The WebAssembly build of the web page with Emscripten (Debian: emscripten, node-acorn), found through its
# em-config on the path, so that a distribution's package and an SDK serve alike.
find_program(CHILL_EM_CONFIG em-config REQUIRED)
execute_process(COMMAND ${CHILL_EM_CONFIG} EMSCRIPTEN_ROOT OUTPUT_VARIABLE CHILL_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
include(${CHILL_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# The linker's JavaScript optimiser needs node's acorn module. A distribution installs node modules in a folder of
# its own, which a node that did not come from it does not search: the link is then run with that folder on
# NODE_PATH.
find_program(CHILL_NODE NAMES node nodejs)
if(CHILL_NODE)
  execute_process(COMMAND ${CHILL_NODE} -e "require('acorn')" RESULT_VARIABLE CHILL_ACORN_MISSING
                  OUTPUT_QUIET ERROR_QUIET)
  if(CHILL_ACORN_MISSING)
    find_path(CHILL_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    if(CHILL_NODE_MODULES)
      set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env "NODE_PATH=${CHILL_NODE_MODULES}")
    endif()
  endif()
endif()
