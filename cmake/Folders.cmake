# One static library per source folder, vantrel_<folder> ("/" read as "_"), linked to the
# libraries of the folders that cmake/Layers.txt says it builds on; the test layers.Includes
# holds every include to the same table. QT marks a window folder: the toolkit and its
# meta-object compiler. EXCLUDE names files of the folder that go elsewhere (a program's main).

file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/Layers.txt VANTREL_LAYER_LINES REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/Layers.txt)

# The folders `folder` builds on, as its line in the table names them.
function(vantrel_folder_uses folder out)
  set(uses "")
  foreach(line IN LISTS VANTREL_LAYER_LINES)
    if(line MATCHES "^${folder}:([^#]*)")
      separate_arguments(uses UNIX_COMMAND "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} ${uses} PARENT_SCOPE)
endfunction()

function(vantrel_folder_library folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "QT" "" "EXCLUDE")
  string(REPLACE "/" "_" name "vantrel_${folder}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/${folder}/${excluded})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
  vantrel_folder_uses(${folder} uses)
  foreach(use IN LISTS uses)
    # The port library is loaded at run time, so only its header is shared; test helpers are
    # headers too.
    if(NOT use MATCHES "^(portlink|tests)")
      string(REPLACE "/" "_" used "vantrel_${use}")
      target_link_libraries(${name} PUBLIC ${used})
    endif()
  endforeach()
  if(arg_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PUBLIC Qt6::Widgets Qt6::Network)
  endif()
endfunction()
