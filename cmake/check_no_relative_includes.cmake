# Fails when a source under SOURCE_DIR includes a header by a path that climbs out of
# its folder ("../walk/x.h"): such a path is found next to the including file, past the
# include roots that keep each layer to the layers it links.
file(GLOB_RECURSE sources ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cc ${SOURCE_DIR}/*.inc ${SOURCE_DIR}/*.rc)
set(found "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
  foreach(line IN LISTS lines)
    string(APPEND found "\n  ${source}: ${line}")
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Includes that climb out of their folder:${found}")
endif()
