# quarvel_debian_packages(VARIABLE LIBRARY...): the Debian packages that hold
# the shared libraries given (imported targets or files), as dpkg knows them,
# separated by spaces; empty where dpkg is missing or knows none.
function(quarvel_debian_packages variable)
  find_program(QUARVEL_DPKG_QUERY dpkg-query)
  set(packages)
  foreach(library IN LISTS ARGN)
    if(TARGET ${library})
      get_target_property(library ${library} LOCATION)
    endif()
    if(NOT QUARVEL_DPKG_QUERY OR NOT EXISTS "${library}")
      continue()
    endif()
    # The development link (libgif.so) belongs to the -dev package; the file
    # it leads to, to the library's own.
    file(REAL_PATH "${library}" file)
    execute_process(COMMAND ${QUARVEL_DPKG_QUERY} -S "${file}"
      OUTPUT_VARIABLE owner RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND owner MATCHES "^([^:, ]+)")
      list(APPEND packages ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  list(JOIN packages " " packages)
  set(${variable} "${packages}" PARENT_SCOPE)
endfunction()
