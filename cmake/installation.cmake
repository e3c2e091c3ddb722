# `cmake --install <build> --prefix <site>` lays out a ready installation, the
# same as the Windows zip: the program with projs/, build/ and cache/ beside
# it, curl/ and pandoc/ (links to the host's programs, or notes), the user
# guide in docs/ and the example site (its project file beside the program,
# its sources in projs/). Without --prefix the site goes to <build>/site: the
# program finds its folders beside itself, so a system-wide prefix such as
# /usr/local would scatter them.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/site CACHE PATH "Folder of the installation" FORCE)
endif()

install(TARGETS quernstow RUNTIME DESTINATION .)
if(EXISTS ${CMAKE_SOURCE_DIR}/docs)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION docs)
endif()
# The example: each folder of example/ is a folder of sources under projs/
# (the project's own and its shared fragments), each .txt a project file.
file(GLOB qs_example_entries ${CMAKE_SOURCE_DIR}/example/*)
foreach(entry ${qs_example_entries})
  if(IS_DIRECTORY ${entry})
    install(DIRECTORY ${entry} DESTINATION projs)
  elseif(entry MATCHES "\\.txt$" AND NOT entry MATCHES "CMakeLists\\.txt$")
    install(FILES ${entry} DESTINATION .)
  endif()
endforeach()
# A Windows build gets notes in curl/ and pandoc/: the host's programs are
# not Windows programs.
if(WIN32)
  set(qs_link_tools OFF)
else()
  set(qs_link_tools ON)
endif()
install(CODE "set(QS_LINK_TOOLS ${qs_link_tools})
set(QS_PACKAGING_DIR \"${CMAKE_SOURCE_DIR}/packaging\")
include(\"${CMAKE_SOURCE_DIR}/packaging/install-tools.cmake\")")
