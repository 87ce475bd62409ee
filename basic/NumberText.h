#pragma once
// Numbers in settings text, always in the C locale's form ("0.5", never "0,5"): the launcher's UI
// toolkit switches the process to the user's locale, but the files are shared with the game, which reads
// them in the C form.
//
// Pure functions: any thread.

#include <string>
#include <string_view>

namespace Config {

// Reads the number at the start of `text` as "%lf" does (leading white space, sign, decimal or
// hexadecimal, inf, nan); the rest of the text is ignored. False when the text does not begin with one.
bool ReadLeadingNumber(std::string_view text, double* value);

// The number as "%g" formats it.
std::string FormatNumber(double value);

}  // namespace Config
