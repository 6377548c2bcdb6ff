#pragma once
// The pages' texts in the chosen language: the catalogue built from po/<language>.po and
// embedded with the pages, handed to each page before its scripts run (pages/shared/i18n.js).
#include <string>

namespace kelvo::gtk {

// Script that sets window.__kelvoCatalogue to the catalogue of `language`; empty for English
// and for a language without an embedded catalogue (the pages then stay English).
std::string page_catalogue_script(const std::string& language);

}  // namespace kelvo::gtk
