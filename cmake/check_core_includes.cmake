# cmake -DSOURCE_DIR=<tree> -DSTAMP=<file> -P check_core_includes.cmake
# Fails when a file of the core includes a desktop library's header or a back-end's file, or
# when a file under platform/ includes app/ (the fakes in platform/fake may: they build an App).
set(desktop_headers "#include[ \t]*<(gtk|gdk|glib|gio|webkit|jsc|xcb|X11|libdbusmenu|wayland|gtk-layer-shell)[-/.a-z0-9_]*")
set(backend_files "#include[ \t]*\"(platform/(gtk|x11|xdg|wayland|webext|portal|kde|gnome)/|app/start/)")

file(GLOB_RECURSE core_files RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/base/*.h ${SOURCE_DIR}/base/*.cpp ${SOURCE_DIR}/app/*.h ${SOURCE_DIR}/app/*.cpp
  ${SOURCE_DIR}/settings/*.h ${SOURCE_DIR}/settings/*.cpp ${SOURCE_DIR}/hotkeys/*.h ${SOURCE_DIR}/hotkeys/*.cpp
  ${SOURCE_DIR}/capture/*.h ${SOURCE_DIR}/capture/*.cpp ${SOURCE_DIR}/output/*.h ${SOURCE_DIR}/output/*.cpp)
file(GLOB platform_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp)
list(APPEND core_files ${platform_files})
list(FILTER core_files EXCLUDE REGEX "^app/(main\\.cpp|start/)")

set(problems "")
foreach(f IN LISTS core_files)
  file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "${desktop_headers}" OR line MATCHES "${backend_files}")
      string(APPEND problems "\n  ${f}: ${line}")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE all_platform_files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/*.h ${SOURCE_DIR}/platform/*.cpp)
list(FILTER all_platform_files EXCLUDE REGEX "^platform/fake/")
foreach(f IN LISTS all_platform_files)
  file(STRINGS ${SOURCE_DIR}/${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
  foreach(line IN LISTS lines)
    string(APPEND problems "\n  ${f}: ${line} (platform/ depends on base/ and its own interfaces, not on app/)")
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "The core must not reach a desktop library or a back-end:${problems}")
endif()
file(TOUCH ${STAMP})
