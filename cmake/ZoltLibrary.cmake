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

# zolt_include_root(<name> <base folder> <headers...>)
# A library's headers are included by their path below the folder that
# declares it ("models/ZOLT_Product.h", "Views/MainPage.h"), but through an
# include root of the library's own in the build tree, include/<name>/, that
# holds a link to each of its headers at that path and nothing else. A source
# sees its library's root and those of the libraries it depends on, so an
# include of a layer above it, or beside it, is not found: the build refuses
# it. The roots are laid anew at each configure (the globs run it again when a
# file comes or goes); tests/layers proves the refusals.
set(ZOLT_INCLUDE_ROOTS ${CMAKE_BINARY_DIR}/include)
function(zolt_include_root name base)
  set(root ${ZOLT_INCLUDE_ROOTS}/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  foreach(header IN LISTS ARGN)
    file(RELATIVE_PATH path ${base} ${header})
    get_filename_component(folder ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${root}/${path} SYMBOLIC)
    set_property(GLOBAL APPEND PROPERTY ZOLT_HEADERS ${path})
  endforeach()
endfunction()

# zolt_library(<name> GLOBS <patterns...> [DEPS <targets...>])
# A static library made of the files that match the patterns (relative to the
# calling folder). Each area of the code owns its own library, so one area that
# does not compile yet never stops the others from building. Its headers are
# reached through its own include root (above).
function(zolt_library name)
  cmake_parse_arguments(ARG "" "" "GLOBS;DEPS" ${ARGN})
  set(patterns "")
  foreach(p IN LISTS ARG_GLOBS)
    list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${p}")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  list(FILTER sources INCLUDE REGEX "\\.(cpp|h)$")
  set(headers ${sources})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  zolt_include_root(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${headers})
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${ZOLT_INCLUDE_ROOTS}/${name})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    zolt_check_links_alone(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ZOLT_INCLUDE_ROOTS}/${name})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()
