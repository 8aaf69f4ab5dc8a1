# cmake -DSRC=file -DDST=file -P copy_if_missing.cmake: copies SRC to DST unless DST
# already exists (the user's changed copy of a settings file stays as it is).
if(NOT EXISTS "${DST}")
  file(COPY_FILE "${SRC}" "${DST}")
endif()
