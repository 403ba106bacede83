#pragma once
// The error raised by the system: a kind name, a fixed message and the stack
// trace captured where the error was made. Making an error records only the
// return addresses; they become text (names, files, lines) the first time
// the trace is asked for, so errors that nobody prints stay cheap.

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace runtime {

class Error : public std::exception {
public:
    explicit Error(std::string message = "", std::string name = "Error");

    const std::string& name() const { return name_; }
    const std::string& message() const { return message_; }
    // Header line ("Name: message") followed by one line per frame, joined with "\n".
    const std::string& getStackTrace() const;
    // "Name: message", or just the name when there is no message.
    std::string toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::string name_;
    std::string message_;
    std::vector<uintptr_t> addresses_;
    mutable std::string stack_;
    mutable bool symbolized_ = false;
    std::string what_;
};

struct RangeError : Error {
    explicit RangeError(std::string message = "") : Error(std::move(message), "RangeError") {}
};
struct ArgumentError : Error {
    explicit ArgumentError(std::string message = "") : Error(std::move(message), "ArgumentError") {}
};
struct TypeError : Error {
    explicit TypeError(std::string message = "") : Error(std::move(message), "TypeError") {}
};
// Raised by parsers of malformed text (JSON).
struct SyntaxError : Error {
    explicit SyntaxError(std::string message = "") : Error(std::move(message), "SyntaxError") {}
};
// Raised by byte streams that run out of data.
struct EOFError : Error {
    explicit EOFError(std::string message = "") : Error(std::move(message), "EOFError") {}
};

}  // namespace runtime
