// The manual page qrvl(1), made at build time from a page template and the
// option tables, so the options it lists are the ones the tool reads.
#pragma once

#include <string>
#include <string_view>

#include "options.h"

namespace qrvl::cli {

// Text as roff: '-' as \-, '\' as \e, and a line that would start with a
// dot or quote protected by \&.
std::string RoffText(std::string_view text);

// The synopsis of the options in table, one per line, short names first:
//   .RB [ \-o
//   .IR DIR ]
std::string ManualSynopsis(OptionTable table);

// A .TP entry for each option of table: its names and value in bold and
// italics, then its manual paragraph (or, when it has none, its help line).
std::string ManualOptions(OptionTable table);

// The page: page with @CONVERT_SYNOPSIS@ and @CONVERT_OPTIONS@ (each on a
// line of its own) replaced by those of `qrvl convert`. Empty when a marker
// is missing.
std::string ManualPage(std::string_view page);

} // namespace qrvl::cli
