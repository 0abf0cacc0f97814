// The one error type of Scrivora: it carries the message a user will read. Handlers let it
// through; the main window's default error handler shows it.
#pragma once

#include <stdexcept>
#include <string>

class ScrivoraError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
