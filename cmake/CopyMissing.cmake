# cmake -DSOURCE=dir -DDESTINATION=dir -P CopyMissing.cmake
# Copies every file under SOURCE into DESTINATION unless it is already there, so
# a rebuild never overwrites a data file the user has changed (email.txt).
file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(file IN LISTS files)
  if(NOT EXISTS "${DESTINATION}/${file}")
    get_filename_component(directory "${DESTINATION}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${directory}")
    file(COPY_FILE "${SOURCE}/${file}" "${DESTINATION}/${file}")
  endif()
endforeach()
