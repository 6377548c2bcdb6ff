# Builds a GResource bundle from every file under pages/ so the program serves its pages from memory.
find_program(GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
file(GLOB_RECURSE KELVO_PAGE_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/pages ${CMAKE_SOURCE_DIR}/pages/*)
list(FILTER KELVO_PAGE_FILES EXCLUDE REGEX "(^|/)(node_modules|\\.)")
set(_xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/com/maelwick/kelvo/pages\">\n")
# Files made by the build (the pages' catalogues, cmake/translations.cmake) join them.
foreach(f IN LISTS KELVO_PAGE_FILES KELVO_GENERATED_PAGE_FILES)
  string(APPEND _xml "    <file>${f}</file>\n")
endforeach()
string(APPEND _xml "  </gresource>\n</gresources>\n")
file(WRITE ${CMAKE_BINARY_DIR}/kelvo-pages.gresource.xml.new "${_xml}")
file(COPY_FILE ${CMAKE_BINARY_DIR}/kelvo-pages.gresource.xml.new ${CMAKE_BINARY_DIR}/kelvo-pages.gresource.xml ONLY_IF_DIFFERENT)

list(TRANSFORM KELVO_PAGE_FILES PREPEND ${CMAKE_SOURCE_DIR}/pages/ OUTPUT_VARIABLE _page_paths)
list(TRANSFORM KELVO_GENERATED_PAGE_FILES PREPEND ${KELVO_GENERATED_PAGES_DIR}/ OUTPUT_VARIABLE _generated_paths)
set(KELVO_PAGES_C ${CMAKE_BINARY_DIR}/kelvo-pages.c)
add_custom_command(
  OUTPUT ${KELVO_PAGES_C}
  COMMAND ${GLIB_COMPILE_RESOURCES} --sourcedir=${CMAKE_SOURCE_DIR}/pages --sourcedir=${KELVO_GENERATED_PAGES_DIR} --generate-source
          --c-name kelvo_pages --target=${KELVO_PAGES_C} ${CMAKE_BINARY_DIR}/kelvo-pages.gresource.xml
  DEPENDS ${CMAKE_BINARY_DIR}/kelvo-pages.gresource.xml ${_page_paths} ${_generated_paths}
  COMMENT "Embedding pages")
