#pragma once
// Text, numbers and failures: the conversions and exception kinds the program relies on.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

// Text is UTF-8 throughout the program and the layer.
using String = std::string;

String IntToStr(int32_t Value);
// Leading blanks, then [sign] decimal digits fitting int32, or a hex pattern of at most
// eight digits after "$", "x", "X", "0x" or "0X" (no sign). Anything else throws EConvertError.
int32_t StrToInt(const String& S);
// The same forms as StrToInt; false instead of a failure, Value then unchanged.
bool TryStrToInt(const String& S, int32_t& Value);
// Signed 32-bit addition that wraps on overflow, as the file number needs.
int32_t AddWrapping(int32_t A, int32_t B);

class Exception : public std::runtime_error {
public:
    explicit Exception(const String& Message) : std::runtime_error(Message) {}
    String Message() const { return what(); }
};

class EConvertError : public Exception { using Exception::Exception; };
// A failure of a file: the name it concerns travels beside the message, which need not say it.
class EInOutError : public Exception {
public:
    explicit EInOutError(const String& Message, const String& FileName = {})
        : Exception(Message), FFileName(FileName) {}
    const String& FileName() const { return FFileName; }

private:
    String FFileName;
};
class EFCreateError : public EInOutError { using EInOutError::EInOutError; };
class EWriteError : public EInOutError { using EInOutError::EInOutError; };
class EOutOfResources : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
// The silent failure: it ends the handler like any other, and no box reports it (a shot
// skipped while the desktop asks whether the screen may be captured).
class EAbort : public Exception { using Exception::Exception; };
// A window description that names something unknown: a programming error.
class EDescriptionError : public Exception { using Exception::Exception; };

// The fixed failure messages.
EConvertError InvalidInteger(const String& Text);        // "'%s' is not a valid integer value"
EFCreateError CannotCreateFile(const String& FileName);  // "Cannot create file %s"
EWriteError StreamWriteError(const String& FileName = {});  // "Stream write error"
EOutOfResources NoMoreTimers();                          // "Not enough timers available"
EInvalidOperation NoCanvasDrawing();                     // "Canvas does not allow drawing"
// Throws EAbort.
[[noreturn]] void Abort();

// The error box's text: "." appended unless the last character sorts at or before ".".
String ErrorBoxText(const String& Message);

}  // namespace platform
