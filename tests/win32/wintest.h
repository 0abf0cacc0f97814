// A small test runner for the Windows test programs, which have no Qt Test: tests register
// themselves with TEST(name), CHECK and CHECK_EQ report the failing expression and its line and
// end the test, and the program prints one line per test and a closing count.
#pragma once

#include <cstdio>
#include <exception>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace wintest {

// Thrown by fail and caught by run. It does not derive from std::exception, so run catches it in
// its own handler.
struct Failure {
    std::string what;
};

struct Case {
    const char* name;
    std::function<void()> body;
};

// Keeping the vector as a function-local static ensures it is constructed before the first
// Registration uses it, whatever order the static objects across files are initialised in.
inline std::vector<Case>& cases() {
    static std::vector<Case> all;
    return all;
}

// TEST makes one static Registration per test, so every case is added before main runs, in the
// order of definition within a file.
struct Registration {
    Registration(const char* name, std::function<void()> body) {
        cases().push_back({name, std::move(body)});
    }
};

// Formats values for CHECK_EQ messages. A std::string is quoted, with printable ASCII kept and the
// quote and other bytes written as \xNN, so "a\"\n" shows as "a\x22\x0a". A type without
// operator<< shows as <value>.
template <typename T> std::string shown(const T& value) {
    std::ostringstream out;
    if constexpr (std::is_same_v<T, std::string>) {
        out << '"';
        for (const unsigned char c : value) {
            if (c >= 0x20 && c < 0x7f && c != '"')
                out << c;
            else
                out << "\\x"
                    << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
        }
        out << '"';
    } else if constexpr (requires { out << value; }) {
        out << value;
    } else {
        out << "<value>";
    }
    return out.str();
}

// Throwing skips the rest of the test body and carries the location back to run.
[[noreturn]] inline void fail(const char* file, int line, const std::string& what) {
    throw Failure{std::string(file) + ":" + std::to_string(line) + ": " + what};
}

// Runs the tests whose name contains `filter` (all without one); returns the exit code.
inline int run(int argc, char** argv) {
    // The filter matches any part of a name, so "save" picks both saveWithoutNameAsksForOne and
    // startsWithTheNamedFileAndSavesItBack.
    const std::string filter = argc > 1 ? argv[1] : "";
    int passed = 0, failed = 0;
    for (const Case& c : cases()) {
        if (!filter.empty() && std::string(c.name).find(filter) == std::string::npos)
            continue;
        std::string error;
        // Every exception is caught here, so one failing test never stops the run.
        try {
            c.body();
        } catch (const Failure& f) {
            error = f.what;
        } catch (const std::exception& e) {
            error = std::string("exception: ") + e.what();
        } catch (...) {
            error = "unknown exception";
        }
        if (error.empty()) {
            ++passed;
            std::printf("PASS   : %s\n", c.name);
        } else {
            ++failed;
            std::printf("FAIL!  : %s\n         %s\n", c.name, error.c_str());
        }
        // Flushing after each line keeps the results already printed even if a later test ends the
        // process.
        std::fflush(stdout);
    }
    std::printf("%d passed, %d failed\n", passed, failed);
    // The exit code is 0 only when nothing failed and at least one test ran, so a filter that
    // matches nothing still returns 1.
    return failed == 0 && passed > 0 ? 0 : 1;
}

} // namespace wintest

#define WINTEST_CAT2(a, b) a##b
#define WINTEST_CAT(a, b) WINTEST_CAT2(a, b)
// TEST declares the function, registers it through a static Registration named by token pasting,
// and then opens the definition, so the braces that follow TEST(name) become the body. The
// two-step CAT lets its arguments expand before they are pasted.
#define TEST(name)                                                                                 \
    static void name();                                                                            \
    static const wintest::Registration WINTEST_CAT(registration_, name)(#name, name);              \
    static void name()
// do/while(0) turns the macro into a single statement, so it works after an if without braces.
#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond))                                                                               \
            wintest::fail(__FILE__, __LINE__, "CHECK(" #cond ")");                                 \
    } while (0)
// Each argument is evaluated once and bound to a const reference, so an expression with side
// effects runs only once. It is then printed through shown on failure.
#define CHECK_EQ(actual, expected)                                                                 \
    do {                                                                                           \
        const auto& a_ = (actual);                                                                 \
        const auto& e_ = (expected);                                                               \
        if (!(a_ == e_))                                                                           \
            wintest::fail(__FILE__, __LINE__,                                                      \
                          "CHECK_EQ(" #actual ", " #expected ")\n           actual:   " +          \
                              wintest::shown(a_) +                                                 \
                              "\n           expected: " + wintest::shown(e_));                     \
    } while (0)
