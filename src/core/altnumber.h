// A byte typed as its number: digits on the numeric pad while Alt is held, the byte typed when
// Alt is let go. The number is kept modulo 256, as DOS did, so 321 types 65 ('A').
#pragma once

#include <cstdint>
#include <optional>

class AltNumber {
public:
    // A pad digit (0 to 9) with Alt held.
    void digit(int d) { code_ = ((code_ < 0 ? 0 : code_) * 10 + d % 10) % 256; }
    // Alt let go: the byte of the digits typed since Alt went down, if any; starts over.
    std::optional<std::uint8_t> release() {
        const int code = code_;
        code_ = -1;
        if (code < 0)
            return std::nullopt;
        return std::uint8_t(code);
    }
    // Any other key, a fresh Alt, or the editor losing the keyboard: the digits are dropped.
    void cancel() { code_ = -1; }
    bool pending() const { return code_ >= 0; }

private:
    int code_ = -1; // -1: no digit yet
};
