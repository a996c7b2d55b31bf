// What the viewer writes for each output form but the terminal's: the
// HTML page, the text, the conversions with their SAUCE record, and the
// check's listing.
#ifndef TERVALIS_VIEW_OUTPUT_FORMS_H
#define TERVALIS_VIEW_OUTPUT_FORMS_H

#include <string>
#include <string_view>
#include <vector>

#include "values/clock.h"
#include "view/command_options.h"
#include "view/display_check.h"
#include "view/renderers.h"

namespace tervalis::view {

// The bytes for --html, --text or --to (options.form one of them) from the
// file's bytes; `today` dates a SAUCE record, `additions` go into the page.
std::string written_output(const command_options& options, std::string_view bytes, const clock_reading& today,
                           const page_additions& additions = {});

// One "NAME:LINE:COLUMN: finding" line per finding; `shown_name` is
// already escaped.
std::string check_listing(std::string_view shown_name, const std::vector<display_finding>& findings);

}  // namespace tervalis::view

#endif
