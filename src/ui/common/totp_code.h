#pragma once

// Two-step codes at the widget edge: reading a key typed into a field or kept in an entry, the
// code it gives now (by the vault's Clock, which tests replace), and the code as it is shown
// ("123 456", "1234 5678"). The UTF-8 copies of typed keys are wiped.

#include <QString>
#include <optional>
#include <string_view>

#include "vault/totp/totp.h"

namespace kiv::ui {

// The key of `text` (a Base32 key or an otpauth://totp URI, white space around it ignored), or
// nothing when it cannot be read.
std::optional<totp::Parameters> read_totp_key(const QString& text);
std::optional<totp::Parameters> read_totp_key(std::string_view utf8);

// The current time for codes: the vault's Clock in seconds since the epoch.
std::int64_t totp_now();

// The code of `key` now, as its digits ("123456"); empty when it cannot be computed.
QString current_totp_code(const totp::Parameters& key);

// What a code line shows, from one reading of the clock: the code, the seconds it has left, and
// the milliseconds until the clock begins its next second (1..1000), when the line is to be
// looked at again.
struct TotpReading {
    QString code;
    int seconds_left = 0;
    int ms_to_next_second = 1000;
};
TotpReading read_totp_now(const totp::Parameters& key);

// The digits in two groups with a space between ("123 456", "1234 5678"); an odd count puts the
// extra digit in the first group.
QString grouped_code(const QString& digits);

}  // namespace kiv::ui
