# cmake -DSOURCE_DIR=<checkout> -P CheckIncludes.cmake
# A quoted include is looked for beside the including file before the include
# roots, so one written relative to its file ("../utilities/X.h",
# "Controls/X.h" from Views/) would reach a header that the file's library may
# not see. Every quoted include in core/ and app/ names its header from the
# top of its library's folder instead (the files at the top of a folder,
# app/App.cpp, find the same header either way); the tests and benchmarks
# may include a neighbour of their own, but none climbs out.
set(refused "")
foreach(tree core app tests bench)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${tree}/*.cpp ${SOURCE_DIR}/${tree}/*.h)
  foreach(file IN LISTS files)
    get_filename_component(folder ${file} DIRECTORY)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
      if(header MATCHES "(^|/)\\.\\.?/")
        list(APPEND refused "${file}: ${header} (climbs out of its folder)")
      elseif(tree MATCHES "^(core|app)$" AND NOT folder STREQUAL "${SOURCE_DIR}/${tree}"
             AND EXISTS ${folder}/${header})
        list(APPEND refused "${file}: ${header} (found beside the file, not from its library's root)")
      endif()
    endforeach()
  endforeach()
endforeach()
if(refused)
  list(JOIN refused "\n  " text)
  message(FATAL_ERROR "Includes that reach past the include roots:\n  ${text}")
endif()
message(STATUS "Every quoted include in core/ and app/ is named from its library's root; none climbs out")
