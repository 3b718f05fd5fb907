# The web page: the program compiled by Emscripten to WebAssembly, with the
# page around it, in ${CMAKE_BINARY_DIR}/page: index.html, page.js,
# starfield.js and starfield.wasm, ready for any static host as they are.
# (Included by src/CMakeLists.txt, whose layers it builds on.)

# The display, and the entry with its command line (the command line names
# the displays, even where only the page is built).
starfield_layer(starfield_web display/web SOURCES browser_keys.cpp web_display.cpp
  USES starfield_display_shared starfield_host)
starfield_layer(starfield_display display SOURCES display_choice.cpp)
starfield_layer(starfield_app app SOURCES options.cpp page_command_line.cpp
  USES starfield_display PRIVATE_USES starfield_host)
target_compile_definitions(starfield_app PUBLIC STARFIELD_VERSION="${PROJECT_VERSION}")

set(STARFIELD_PAGE_DIR ${CMAKE_BINARY_DIR}/page)
set(web ${CMAKE_CURRENT_LIST_DIR})
add_executable(starfield_page app/page_main.cpp)
# page_main.cpp belongs to the app layer and uses what the app layer uses.
target_link_libraries(starfield_page PRIVATE starfield_app starfield_web starfield_program
                      starfield_host)
set_target_properties(starfield_page PROPERTIES OUTPUT_NAME starfield SUFFIX .js
                      RUNTIME_OUTPUT_DIRECTORY ${STARFIELD_PAGE_DIR})
target_link_options(starfield_page PRIVATE
  # The program's waits are sequential loops: Asyncify unwinds them into the
  # browser at every wait and rewinds them when it is over.
  -sASYNCIFY -sASYNCIFY_IMPORTS=[starfield_page_wait] -sASYNCIFY_STACK_SIZE=16384
  # A factory: every run is a fresh instance of the compiled module, whose
  # program the page starts (callMain) once the instance is made; before
  # that, and after its end, the instance still answers what a key is.
  -sMODULARIZE -sEXPORT_NAME=createStarfield -sENVIRONMENT=web -sINVOKE_RUN=0
  -sEXPORTED_FUNCTIONS=[_main,_starfield_page_key,_starfield_page_key_names]
  -sEXPORTED_RUNTIME_METHODS=[callMain]
  -sINCOMING_MODULE_JS_API=[instantiateWasm,print,printErr,onAbort]
  # No files: the page is the whole console.
  -sFILESYSTEM=0
  # (Quoted: the source may lie in a folder whose name has a blank.)
  "SHELL:--js-library \"${web}/page_library.js\""
  "SHELL:--pre-js \"${web}/page_keys.js\"")
set_property(TARGET starfield_page APPEND PROPERTY
             LINK_DEPENDS ${web}/page_library.js ${web}/page_keys.js)

# Debian's Emscripten finds its JavaScript optimizer's parser (acorn) among
# the system's node modules only when told where they are.
find_path(STARFIELD_NODE_MODULES acorn/package.json
          PATHS /usr/share/nodejs /usr/lib/nodejs NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(STARFIELD_NODE_MODULES)
  set_property(TARGET starfield_page PROPERTY CXX_LINKER_LAUNCHER
               ${CMAKE_COMMAND} -E env NODE_PATH=${STARFIELD_NODE_MODULES})
endif()

# favicon.png is the program's 32 x 32 icon, which the native build draws
# (tools/make_icons.cpp); the test build.web_favicon keeps the copy here equal to it.
foreach(file index.html page.css page.js favicon.png)
  configure_file(${web}/page/${file} ${STARFIELD_PAGE_DIR}/${file} COPYONLY)
endforeach()
message(STATUS "starfield: the web page goes to ${STARFIELD_PAGE_DIR}")
