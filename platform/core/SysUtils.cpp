/*
 * Turns text into 32-bit integers and back, and builds exceptions and message text. StrToInt and
 * TryStrToInt share ParseInteger, which skips leading spaces, looks for a hex prefix and hands the
 * rest to ParseHex or ParseDecimal. A failed parse travels as an empty optional, which one caller
 * turns into a throw and the other into false. The exception functions return the object and leave
 * the throw to the caller, while Abort throws on the spot.
 */
#include "SysUtils.h"

#include <limits>
#include <optional>
#include <string_view>

namespace platform {

namespace {

// Only the space counts as a leading blank, as the original conversion skipped spaces only.
std::string_view SkipLeadingBlanks(std::string_view Text) {
    size_t First = 0;
    while (First < Text.size() && Text[First] == ' ') ++First;
    return Text.substr(First);
}

int HexDigitValue(char C) {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return -1;
}

// The hex prefix's length, or 0 when the text does not start with one.
size_t HexPrefixLength(std::string_view Text) {
    // A sign is not looked for here, so "-$10" goes to ParseDecimal and fails at the '$'.
    if (Text.starts_with("0x") || Text.starts_with("0X")) return 2;
    if (Text.starts_with("$") || Text.starts_with("x") || Text.starts_with("X")) return 1;
    return 0;
}

// At most eight digits, taken as a 32-bit pattern.
std::optional<int32_t> ParseHex(std::string_view Digits) {
    // A lone prefix leaves no digits and fails. The limit counts digits, not value, so nine fail
    // even with leading zeros.
    if (Digits.empty() || Digits.size() > 8) return std::nullopt;
    uint32_t Pattern = 0;
    for (char C : Digits) {
        int Digit = HexDigitValue(C);
        if (Digit < 0) return std::nullopt;
        Pattern = Pattern << 4 | uint32_t(Digit);
    }
    // FFFFFFFF becomes -1 and 80000000 becomes -2147483648.
    return int32_t(Pattern);
}

std::optional<int32_t> ParseDecimal(std::string_view Text) {
    bool Negative = false;
    if (!Text.empty() && (Text[0] == '+' || Text[0] == '-')) {
        Negative = Text[0] == '-';
        Text.remove_prefix(1);
    }
    if (Text.empty()) return std::nullopt;
    // Accumulate the magnitude in 64 bits; the limit lets -2147483648 through.
    const int64_t Limit = Negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    int64_t Magnitude = 0;
    for (char C : Text) {
        // Trailing spaces fail the whole text too: "12 " has no value.
        if (C < '0' || C > '9') return std::nullopt;
        Magnitude = Magnitude * 10 + (C - '0');
        // Checked after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (Magnitude > Limit) return std::nullopt;
    }
    return int32_t(Negative ? -Magnitude : Magnitude);
}

std::optional<int32_t> ParseInteger(std::string_view Text) {
    Text = SkipLeadingBlanks(Text);
    size_t Prefix = HexPrefixLength(Text);
    return Prefix ? ParseHex(Text.substr(Prefix)) : ParseDecimal(Text);
}

}  // namespace

String IntToStr(int32_t Value) { return std::to_string(Value); }

int32_t StrToInt(const String& S) {
    std::optional<int32_t> Value = ParseInteger(S);
    if (!Value) throw InvalidInteger(S);
    return *Value;
}

bool TryStrToInt(const String& S, int32_t& Value) {
    std::optional<int32_t> Parsed = ParseInteger(S);
    // On failure the caller's Value stays as it was.
    if (Parsed) Value = *Parsed;
    return Parsed.has_value();
}

// Unsigned addition wraps where signed overflow would be undefined: 2147483647 + 1 gives
// -2147483648.
int32_t AddWrapping(int32_t A, int32_t B) { return int32_t(uint32_t(A) + uint32_t(B)); }

EConvertError InvalidInteger(const String& Text) {
    return EConvertError("'" + Text + "' is not a valid integer value");
}
EFCreateError CannotCreateFile(const String& FileName) {
    return EFCreateError("Cannot create file " + FileName, FileName);
}
EWriteError StreamWriteError(const String& FileName) { return EWriteError("Stream write error", FileName); }
EOutOfResources NoMoreTimers() { return EOutOfResources("Not enough timers available"); }
EInvalidOperation NoCanvasDrawing() { return EInvalidOperation("Canvas does not allow drawing"); }
void Abort() { throw EAbort("Operation aborted"); }

String ErrorBoxText(const String& Message) {
    // Compared as unsigned bytes: a UTF-8 multibyte character ends in a byte above '.'.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) <= '.') return Message;
    // Reached for letters, digits and an empty message, which becomes a lone full stop; '!' and
    // ')' sort below '.' and get none.
    return Message + ".";
}

}  // namespace platform
