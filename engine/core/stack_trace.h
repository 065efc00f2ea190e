#pragma once

#include <exception>
#include <string>

namespace engine {

// The calling thread's stack as text, one frame per line, innermost first (without this
// function's own frame). Frames are named as the dynamic linker knows them: exported symbols by
// name, everything else as object file and offset.
std::string currentStackTrace();

// "<prefix><error's text form>\n<stack trace>", the one log line of a caught failure. The stack
// is the one where the failure was caught.
std::string caughtErrorLine(const std::string& prefix, const std::exception_ptr& error);

}  // namespace engine
