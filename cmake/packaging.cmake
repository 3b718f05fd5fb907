# What a desktop and a package need beside the program: the menu entry, the
# icons (drawn at build time from a picture the program records), the manual
# page and the package's documents, all installed with `cmake --install`;
# and the Debian package, made with `cpack -G DEB` in the build tree.

# The web page is served, not installed.
if(EMSCRIPTEN)
  return()
endif()
include(GNUInstallDirs)
set(starfield_root ${CMAKE_CURRENT_LIST_DIR}/..)
set(STARFIELD_MAINTAINER "The starfield developers <starfield-developers@example.org>"
    CACHE STRING "The package's maintainer, as Name <address>")

# The icons, at the sizes desktops look for in the hicolor theme.
set(starfield_icon_sizes 16 22 24 32 48 64 128 256)
add_executable(starfield_make_icons ${starfield_root}/tools/make_icons.cpp)
target_link_libraries(starfield_make_icons PRIVATE PNG::PNG)
set(starfield_icons)
foreach(size ${starfield_icon_sizes})
  list(APPEND starfield_icons ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/starfield.png)
endforeach()
string(REPLACE ";" "," starfield_icon_size_list "${starfield_icon_sizes}")
add_custom_command(
  OUTPUT ${starfield_icons}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:starfield>
          -DTOOL=$<TARGET_FILE:starfield_make_icons> -DWORK=${CMAKE_BINARY_DIR}/icons-work
          -DOUT=${CMAKE_BINARY_DIR}/icons/hicolor -DSIZES=${starfield_icon_size_list}
          -P ${starfield_root}/cmake/make_icons.cmake
  DEPENDS starfield starfield_make_icons ${starfield_root}/cmake/make_icons.cmake
  COMMENT "Drawing the icons from a recorded picture of the star field"
  VERBATIM)

# The manual page and the changelog, compressed as packages carry them.
configure_file(${starfield_root}/packaging/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
set(starfield_gzipped)
foreach(pair "${starfield_root}/man/starfield.6|starfield.6.gz"
             "${CMAKE_BINARY_DIR}/changelog|changelog.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 in)
  list(GET pair 1 out)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${in} -DOUT=${CMAKE_BINARY_DIR}/${out}
            -P ${starfield_root}/cmake/gzip_file.cmake
    DEPENDS ${in} ${starfield_root}/cmake/gzip_file.cmake
    VERBATIM)
  list(APPEND starfield_gzipped ${CMAKE_BINARY_DIR}/${out})
endforeach()
add_custom_target(starfield_desktop_files ALL DEPENDS ${starfield_icons} ${starfield_gzipped})

# A stripped install (the package's) also leaves out the sections that
# Debian's packaging strips: the compilers' banners and notes.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file \"${CMAKE_INSTALL_BINDIR}/starfield\" \"${CMAKE_INSTALL_LIBDIR}/starfield/starfield-window.so\")
      set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\")
      if(EXISTS \"\${path}\")
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                --remove-section=.note \"\${path}\")
      endif()
    endforeach()
  endif()")
install(FILES ${starfield_root}/packaging/starfield.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${CMAKE_BINARY_DIR}/starfield.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${starfield_root}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. Its dependencies are read from the built program and
# window module when cpack runs (see package_dependencies.cmake): the
# program's libraries are needed, the window module's only recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME starfield)
set(CPACK_PACKAGE_VENDOR "The starfield developers")
set(CPACK_PACKAGE_CONTACT "${STARFIELD_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "three-layer parallax star field, in a terminal or a window")
set(CPACK_PACKAGE_DESCRIPTION
    "A star field of three depth layers scrolls from right to left at three rates
on a 320 x 200, 256-colour screen, with a text title screen, keyboard speed
control and a closing fall. It runs in the terminal it is started from, in a
desktop window (with the recommended SDL2 libraries), headless while recording
PNG frames or an animated GIF, and as a screensaver: a tmux lock command, an
XScreenSaver hack or a locker's saver.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${STARFIELD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(starfield_package_module "")
if(TARGET starfield_window_module)
  set(starfield_package_module "$<TARGET_FILE:starfield_window_module>")
endif()
# cpack reads the file without a project: the policies are the project's.
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/starfield_package_config.cmake CONTENT
"cmake_policy(VERSION ${CMAKE_MINIMUM_REQUIRED_VERSION})
set(STARFIELD_PACKAGE_PROGRAM \"$<TARGET_FILE:starfield>\")
set(STARFIELD_PACKAGE_MODULE \"${starfield_package_module}\")
include(\"${starfield_root}/cmake/package_dependencies.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/starfield_package_config.cmake)
include(CPack)
