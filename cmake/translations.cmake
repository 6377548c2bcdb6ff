# Message catalogues: po/<language>.po for every language in po/LINGUAS becomes
#  - <build>/locale/<language>/LC_MESSAGES/kelvo.mo for gettext (installed to share/locale), and
#  - <build>/page-catalogues/locale/<language>.json, embedded with the pages (cmake/pages.cmake).
# Both come from the same .po; the check "catalogues" keeps the .po files and po/kelvo.pot
# complete. Include before cmake/pages.cmake, which reads KELVO_GENERATED_PAGE_FILES.
find_program(MSGFMT msgfmt REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
include(GNUInstallDirs)

file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS KELVO_LINGUAS REGEX "^[a-zA-Z_]+$")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/LINGUAS)

set(KELVO_GENERATED_PAGES_DIR ${CMAKE_BINARY_DIR}/page-catalogues)
set(KELVO_GENERATED_PAGE_FILES "")
set(_mo_files "")
foreach(lang IN LISTS KELVO_LINGUAS)
  set(_po ${CMAKE_SOURCE_DIR}/po/${lang}.po)
  set(_mo ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES/kelvo.mo)
  set(_json ${KELVO_GENERATED_PAGES_DIR}/locale/${lang}.json)
  add_custom_command(OUTPUT ${_mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/locale/${lang}/LC_MESSAGES
    COMMAND ${MSGFMT} --check --output-file=${_mo} ${_po}
    DEPENDS ${_po} COMMENT "Compiling the ${lang} catalogue")
  add_custom_command(OUTPUT ${_json}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/po/catalogue_json.py ${lang} ${_mo} ${_json}
    DEPENDS ${_mo} ${CMAKE_SOURCE_DIR}/po/catalogue_json.py)
  list(APPEND _mo_files ${_mo})
  list(APPEND KELVO_GENERATED_PAGE_FILES locale/${lang}.json)
endforeach()
# The desktop entry and the metainfo carry their translations inside, from the same catalogues.
# The entry's program path is filled in when installing (CMakeLists.txt), the site's address here.
set(_po_files ${KELVO_LINGUAS})
list(TRANSFORM _po_files PREPEND ${CMAKE_SOURCE_DIR}/po/)
list(TRANSFORM _po_files APPEND .po)
set(KELVO_TRANSLATED_DESKTOP ${CMAKE_BINARY_DIR}/com.maelwick.kelvo.desktop.in)
add_custom_command(OUTPUT ${KELVO_TRANSLATED_DESKTOP}
  COMMAND ${MSGFMT} --desktop -d ${CMAKE_SOURCE_DIR}/po
          --template=${CMAKE_SOURCE_DIR}/data/com.maelwick.kelvo.desktop.in -o ${KELVO_TRANSLATED_DESKTOP}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/com.maelwick.kelvo.desktop.in ${CMAKE_SOURCE_DIR}/po/LINGUAS ${_po_files}
  COMMENT "Translating the desktop entry")
configure_file(${CMAKE_SOURCE_DIR}/data/com.maelwick.kelvo.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/untranslated/com.maelwick.kelvo.metainfo.xml @ONLY)
set(KELVO_TRANSLATED_METAINFO ${CMAKE_BINARY_DIR}/com.maelwick.kelvo.metainfo.xml)
add_custom_command(OUTPUT ${KELVO_TRANSLATED_METAINFO}
  COMMAND ${MSGFMT} --xml -d ${CMAKE_SOURCE_DIR}/po
          --template=${CMAKE_BINARY_DIR}/untranslated/com.maelwick.kelvo.metainfo.xml -o ${KELVO_TRANSLATED_METAINFO}
  DEPENDS ${CMAKE_BINARY_DIR}/untranslated/com.maelwick.kelvo.metainfo.xml ${CMAKE_SOURCE_DIR}/po/LINGUAS ${_po_files}
  COMMENT "Translating the metainfo")
add_custom_target(kelvo_catalogues ALL DEPENDS ${_mo_files} ${KELVO_TRANSLATED_DESKTOP} ${KELVO_TRANSLATED_METAINFO})

# The program knows its languages and where installed catalogues are, relative to itself.
string(REPLACE ";" " " _languages "${KELVO_LINGUAS}")
file(RELATIVE_PATH _locale_from_bin ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LOCALEDIR})
set_property(SOURCE ${CMAKE_SOURCE_DIR}/base/language.cpp APPEND PROPERTY COMPILE_DEFINITIONS
  KELVO_LANGUAGES="${_languages}" KELVO_LOCALE_FROM_BIN="${_locale_from_bin}")

add_test(NAME catalogues COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/po/check.py)
