// HTML of the vault's pages: every text from the vault goes through Escape,
// so a name is shown as text whatever characters it holds.
#pragma once

#include <string>
#include <string_view>

namespace vorserve {

// Text for an HTML element or a quoted attribute: & < > " ' escaped. Bytes
// that are not valid UTF-8 become U+FFFD, control characters other than tab
// and new line are shown as \xNN.
std::string Escape(std::string_view text);

// A whole page: the shell (navigation, styles, our script) around body, which
// is HTML already escaped.
std::string Page(std::string_view title, std::string_view body);

// Form fields of a query string value, escaped for an href.
std::string UrlEncode(std::string_view text);

// A time as "2027-01-02 14:59" (UTC), a size as "12.3 kB".
std::string Time(long long seconds);
std::string Size(long long bytes);

} // namespace vorserve
