# The core library (kelvo_core) is what the unit tests link with the fakes, and what a second
# desktop back-end shares with the first: it must not reach a desktop library. Two checks:
# - now, at configure time: nothing kelvo_core links, directly or through its dependencies,
#   brings a desktop library or its headers;
# - at every build: no file of the core includes a desktop library's header or a back-end's
#   file, and platform/ includes nothing from app/ (cmake/check_core_includes.cmake).
set(KELVO_DESKTOP_LIBRARY_PATTERN "gtk|gdk|glib|gio|gobject|webkit|javascriptcore|xcb|x11|dbusmenu|wayland|atk|pango|cairo|harfbuzz|soup")

function(kelvo_check_links target seen_var)
  set(seen ${${seen_var}})
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES INTERFACE_INCLUDE_DIRECTORIES INCLUDE_DIRECTORIES)
    get_target_property(items ${target} ${property})
    if(NOT items)
      continue()
    endif()
    foreach(item IN LISTS items)
      if(item MATCHES "^\\$<" OR item STREQUAL "${CMAKE_SOURCE_DIR}")
        continue()
      endif()
      string(TOLOWER "${item}" lower)
      if(lower MATCHES "(${KELVO_DESKTOP_LIBRARY_PATTERN})")
        message(FATAL_ERROR "kelvo_core must not depend on a desktop library, but ${target} has "
                            "\"${item}\" in ${property}. Move the code that needs it to a back-end library.")
      endif()
      if(TARGET ${item} AND NOT item IN_LIST seen)
        list(APPEND seen ${item})
        kelvo_check_links(${item} seen)
      endif()
    endforeach()
  endforeach()
  set(${seen_var} ${seen} PARENT_SCOPE)
endfunction()

set(_kelvo_seen kelvo_core)
kelvo_check_links(kelvo_core _kelvo_seen)

file(GLOB_RECURSE KELVO_BOUNDARY_FILES CONFIGURE_DEPENDS
  base/*.h base/*.cpp app/*.h app/*.cpp settings/*.h settings/*.cpp hotkeys/*.h hotkeys/*.cpp
  capture/*.h capture/*.cpp output/*.h output/*.cpp platform/*.h platform/*.cpp)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/core_boundary.stamp
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${CMAKE_BINARY_DIR}/core_boundary.stamp
          -P ${CMAKE_SOURCE_DIR}/cmake/check_core_includes.cmake
  DEPENDS ${KELVO_BOUNDARY_FILES} ${CMAKE_SOURCE_DIR}/cmake/check_core_includes.cmake
  COMMENT "Checking the core's includes")
add_custom_target(kelvo_core_boundary DEPENDS ${CMAKE_BINARY_DIR}/core_boundary.stamp)
add_dependencies(kelvo_core kelvo_core_boundary)
