// printf-style number conversions ("%.2f", "%.6g") that always use the full stop, whatever
// locale the process runs in.
#pragma once

#include <string>

namespace quorvant::cformat {

// As "%.<precision>f".
std::string fixed(double x, int precision);
// As "%.<precision>g" ("%g" is precision 6).
std::string general(double x, int precision = 6);

}  // namespace quorvant::cformat
