# Writes the content updater's descriptors file: one "ContentDescriptor" node per listed file
# of the data folder, with its size in bytes and the MD5 digest of the whole file.
#   cmake -DDATA=<data folder> -DOUTPUT=<descriptors file> -DFILES=<a|b|...> -P WriteDescriptors.cmake
# The files are paths below the data folder, as the updater looks them up.
if(NOT IS_DIRECTORY "${DATA}" OR "${OUTPUT}" STREQUAL "" OR "${FILES}" STREQUAL "")
  message(FATAL_ERROR "WriteDescriptors: give DATA, OUTPUT and FILES")
endif()
string(REPLACE "|" ";" FILES "${FILES}")
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<ContentDescriptors>\n")
set(id 1)
foreach(path IN LISTS FILES)
  set(file "${DATA}/${path}")
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}")
    message(FATAL_ERROR "WriteDescriptors: '${path}' is not a file of '${DATA}'")
  endif()
  file(SIZE "${file}" size)
  file(MD5 "${file}" digest)
  string(TOLOWER "${digest}" digest)
  string(APPEND xml
    "    <node name=\"file${id}\" type=\"ContentDescriptor\">\n"
    "        <FileSizeKB>${size}</FileSizeKB>\n"
    "        <DestinationPath>${path}</DestinationPath>\n"
    "        <FileID>${id}</FileID>\n"
    "        <FileHash>${digest}</FileHash>\n"
    "    </node>\n")
  math(EXPR id "${id} + 1")
endforeach()
string(APPEND xml "</ContentDescriptors>\n")
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${OUTPUT}" "${xml}")
