# Run by `cmake --install` after the files are in place (QS_LINK_TOOLS and
# QS_PACKAGING_DIR are set by the install rule): makes the folders the program
# expects beside it, and fills curl/ and pandoc/ with a link to the host's
# program where the host has one, else with a note saying what to put there.
set(site "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(folder projs build cache curl pandoc)
  file(MAKE_DIRECTORY "${site}/${folder}")
endforeach()
foreach(tool curl pandoc)
  unset(program)
  if(QS_LINK_TOOLS)
    find_program(program NAMES ${tool} NO_CACHE)
  endif()
  if(program)
    file(REMOVE "${site}/${tool}/${tool}.exe")
    file(CREATE_LINK "${program}" "${site}/${tool}/${tool}.exe" SYMBOLIC)
    message(STATUS "Linked: ${site}/${tool}/${tool}.exe -> ${program}")
  elseif(NOT EXISTS "${site}/${tool}/${tool}.exe")
    # Windows readers get CR LF line ends.
    file(READ "${QS_PACKAGING_DIR}/${tool}.txt" note)
    if(NOT QS_LINK_TOOLS)
      string(REPLACE "\n" "\r\n" note "${note}")
    endif()
    file(WRITE "${site}/${tool}/README.txt" "${note}")
    message(STATUS "Note: ${site}/${tool}/README.txt")
  endif()
endforeach()
