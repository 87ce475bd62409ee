#pragma once
// Script text for calls into the page. Every argument becomes a JSON string literal that is also safe
// inside an HTML script block: quotes, backslash, control characters, U+2028/U+2029 and '<' are escaped,
// and ill-formed UTF-8 becomes U+FFFD, so no argument can end the literal or run as script.
//
// Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace ScriptText {

// `text` as a quoted JavaScript string literal.
std::string Quote(std::string_view text);

// True when `function` is a dotted path of script identifiers ("MessageProc", "Patching.OnAnswer").
bool IsFunctionPath(std::string_view function);

// `function([a1, a2, ...]);`
std::string ArrayCall(std::string_view function, const std::vector<std::string>& args);
// `function(a1, a2, ...);`
std::string PositionalCall(std::string_view function, const std::vector<std::string>& args);

}  // namespace ScriptText
