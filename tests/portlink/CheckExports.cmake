# Fails unless the dynamic symbol table of LIBRARY defines exactly the fourteen entry points.
set(expected
  _ENTRYcomGetDeviceID _ENTRYcomGetErrorText _ENTRYcomGetLastResult _ENTRYcomSetDeviceID
  _ENTRYctrlGetSysCurInstrument _ENTRYctrlSelectDevice _ENTRYinClose _ENTRYinOpen
  _ENTRYinStart _ENTRYinStop _ENTRYoutClose _ENTRYoutDump _ENTRYoutOpen _ENTRYoutWrite)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${table}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "libPortlink.so exports\n  ${names}\ninstead of\n  ${expected}")
endif()
