# Makes the desktop file from its template: the MimeType line lists the MIME types of
# the file formats, as "frondel-cli formats --mime" prints them (one per line).
#   cmake -DCLI=<frondel-cli> -DIN=<frondel.desktop.in> -DOUT=<frondel.desktop> -P DesktopFile.cmake
execute_process(COMMAND ${CLI} formats --mime OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CLI} formats --mime failed (${status})")
endif()
string(STRIP "${listing}" listing)
string(REPLACE "\n" ";" types "${listing}")
list(JOIN types ";" FRONDEL_MIME_TYPES)
set(FRONDEL_MIME_TYPES "${FRONDEL_MIME_TYPES};")
configure_file(${IN} ${OUT} @ONLY)
