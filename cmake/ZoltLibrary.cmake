# zolt_check_links_alone(<library>)
# A static library leaves its undefined symbols to whoever links it, so a
# dependency it forgets is found only by the program that happens to miss it.
# This links every object of the library, with nothing but what the library
# declares, into a small program that is never run: a use without its
# dependency fails the build.
option(ZOLT_CHECK_LINKS "Link each library alone, with only its declared dependencies" ON)
function(zolt_check_links_alone name)
  if(NOT ZOLT_CHECK_LINKS)
    return()
  endif()
  add_executable(${name}_links_alone ${CMAKE_SOURCE_DIR}/cmake/links_alone.cpp)
  target_link_libraries(${name}_links_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}>")
endfunction()

# zolt_library(<name> GLOBS <patterns...> [DEPS <targets...>])
# A static library made of the files that match the patterns (relative to the
# calling folder). Each area of the code owns its own library, so one area that
# does not compile yet never stops the others from building.
function(zolt_library name)
  cmake_parse_arguments(ARG "" "" "GLOBS;DEPS" ${ARGN})
  set(patterns "")
  foreach(p IN LISTS ARG_GLOBS)
    list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${p}")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    zolt_check_links_alone(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
