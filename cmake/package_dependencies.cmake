# Read by cpack (through the build tree's starfield_package_config.cmake):
# the Debian package's Depends from the libraries the program links, and its
# Recommends from those only the window module needs, as dpkg-shlibdeps
# names them on this system.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST), outside a project
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(STARFIELD_SHLIBDEPS dpkg-shlibdeps)
if(NOT STARFIELD_SHLIBDEPS)
  message(FATAL_ERROR "the Debian package needs dpkg-shlibdeps (Debian package dpkg-dev)")
endif()

# The dependencies of one ELF file, as a list of "name (>= version)".
function(starfield_shared_library_packages file result)
  # dpkg-shlibdeps wants a source package's control file where it runs.
  set(scratch ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps)
  file(MAKE_DIRECTORY ${scratch}/debian)
  file(TOUCH ${scratch}/debian/control)
  execute_process(COMMAND ${STARFIELD_SHLIBDEPS} -O --warnings=0 -e${file}
                  WORKING_DIRECTORY ${scratch} OUTPUT_VARIABLE out ERROR_VARIABLE err
                  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps ${file} failed: ${err}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" out "${out}")
  string(REPLACE ", " ";" out "${out}")
  set(${result} "${out}" PARENT_SCOPE)
endfunction()

starfield_shared_library_packages(${STARFIELD_PACKAGE_PROGRAM} depends)
set(needed_names)
foreach(entry ${depends})
  string(REGEX REPLACE " .*" "" name "${entry}")
  list(APPEND needed_names ${name})
endforeach()
set(recommends)
if(STARFIELD_PACKAGE_MODULE)
  starfield_shared_library_packages(${STARFIELD_PACKAGE_MODULE} module_depends)
  foreach(entry ${module_depends})
    string(REGEX REPLACE " .*" "" name "${entry}")
    if(NOT name IN_LIST needed_names)
      list(APPEND recommends "${entry}")
    endif()
  endforeach()
endif()
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS "${recommends}")
