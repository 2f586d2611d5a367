// Text-number conversions, wrapping addition, failure messages and the error box's full stop.
#include <gtest/gtest.h>

#include <limits>

#include "SysUtils.h"

using namespace platform;

namespace {

// Runs the conversions, the addition, the failure factories and ErrorBoxText on fixed inputs and
// compares exact results. Accepted and rejected number texts stand in two tables, and each table
// feeds a pair of tests, so StrToInt and TryStrToInt must agree on every text. The tests share no
// state.
struct TAccepted {
    const char* Text;
    int32_t Value;
};

// GoogleTest finds this by argument-dependent lookup and prints the text in quotes, which makes
// leading blanks visible in a failure.
void PrintTo(const TAccepted& Case, std::ostream* Out) { *Out << '"' << Case.Text << '"'; }

class StrToIntAccepts : public ::testing::TestWithParam<TAccepted> {};

TEST_P(StrToIntAccepts, Value) { EXPECT_EQ(StrToInt(GetParam().Text), GetParam().Value); }

TEST_P(StrToIntAccepts, AlsoByTryStrToInt) {
    // A start value found nowhere in the table, so the call must have written the result itself.
    int32_t Value = 12345;
    EXPECT_TRUE(TryStrToInt(GetParam().Text, Value));
    EXPECT_EQ(Value, GetParam().Value);
}

// Leading blanks are skipped, and a sign goes with decimal digits. Hexadecimal fills the 32 bits
// as they stand, so $FFFFFFFF is -1 and $80000000 the minimum. Leading zeros do not limit a
// decimal's length.
INSTANTIATE_TEST_SUITE_P(Forms, StrToIntAccepts, ::testing::Values(
    TAccepted{"0", 0},
    TAccepted{"7", 7},
    TAccepted{"-2", -2},
    TAccepted{"+15", 15},
    TAccepted{"-0", 0},
    TAccepted{"000123", 123},
    TAccepted{" 5", 5},
    TAccepted{"   -5", -5},
    TAccepted{"2147483647", 2147483647},
    TAccepted{"-2147483648", std::numeric_limits<int32_t>::min()},
    TAccepted{"00000000002147483647", 2147483647},
    TAccepted{"$10", 16},
    TAccepted{"x10", 16},
    TAccepted{"X10", 16},
    TAccepted{"0x10", 16},
    TAccepted{"0X10", 16},
    TAccepted{"$aBcD", 0xABCD},
    TAccepted{"  $1f", 31},
    TAccepted{"$7FFFFFFF", 2147483647},
    TAccepted{"$FFFFFFFF", -1},
    TAccepted{"$80000000", std::numeric_limits<int32_t>::min()},
    TAccepted{"0x00000001", 1},
    TAccepted{"$0", 0}));

class StrToIntRejects : public ::testing::TestWithParam<const char*> {};

TEST_P(StrToIntRejects, WithTheOriginalText) {
    // Kept whole, blanks included, because the message must quote the input untrimmed: "5 " gives
    // "'5 ' is not a valid integer value".
    const String Text = GetParam();
    try {
        StrToInt(Text);
        FAIL() << "accepted '" << Text << "'";
    } catch (const EConvertError& E) {
        EXPECT_EQ(E.Message(), "'" + Text + "' is not a valid integer value");
    }
}

TEST_P(StrToIntRejects, AlsoByTryStrToIntWhichLeavesTheValue) {
    int32_t Value = 12345;
    EXPECT_FALSE(TryStrToInt(GetParam(), Value));
    // A failed conversion must leave the caller's variable as it was, not zeroed or half parsed.
    EXPECT_EQ(Value, 12345);
}

// Hexadecimal is limited to eight digits by count, not by value: 0x000000001 has nine and fails
// although it equals 1. A sign before a hexadecimal prefix, a trailing blank and a tab in front
// are refused too. The last text is a digit outside ASCII.
INSTANTIATE_TEST_SUITE_P(Forms, StrToIntRejects, ::testing::Values(
    "", " ", "   ",
    "5 ", " 5 ", "5x", "1 2", "12a",
    "+", "-", "+-1", "--1", "- 1", "+ 1",
    "\t5", "5\n",
    "2147483648", "-2147483649", "99999999999999999999", "-99999999999999999999",
    "$", "x", "X", "0x", "0X", "$ 1", "0x-1",
    "$123456789", "0x000000001", "$G", "0xFFFFFFFFF",
    "-$10", "+$10", "-0x10", "+x10",
    "$10 ", "1.5", "1e3", "0b101", "٣"));

TEST(IntToStr, PlainDecimal) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(42), "42");
    EXPECT_EQ(IntToStr(-7), "-7");
    EXPECT_EQ(IntToStr(1234567), "1234567");
    EXPECT_EQ(IntToStr(std::numeric_limits<int32_t>::max()), "2147483647");
    EXPECT_EQ(IntToStr(std::numeric_limits<int32_t>::min()), "-2147483648");
}

TEST(IntToStr, RoundTripsThroughStrToInt) {
    // The minimum belongs here because its magnitude, 2147483648, does not fit a positive int32_t;
    // a parser that negates at the end would stumble on it.
    for (int32_t Value : {0, 1, -1, 1000, -65536, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(StrToInt(IntToStr(Value)), Value);
}

TEST(AddWrapping, WrapsAtTheLimits) {
    const int32_t Max = std::numeric_limits<int32_t>::max();
    const int32_t Min = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(AddWrapping(2, 3), 5);
    EXPECT_EQ(AddWrapping(-2, 1), -1);
    EXPECT_EQ(AddWrapping(Max, 1), Min);
    // The true sum is 4294967294; less 2^32 that is -2.
    EXPECT_EQ(AddWrapping(Max, Max), -2);
    EXPECT_EQ(AddWrapping(Min, -1), Max);
    // The true sum is -2^32, whose low 32 bits are zero.
    EXPECT_EQ(AddWrapping(Min, Min), 0);
    EXPECT_EQ(AddWrapping(Max, Min), -1);
}

TEST(FailureMessages, ExactTexts) {
    EXPECT_EQ(InvalidInteger("5 ").Message(), "'5 ' is not a valid integer value");
    EXPECT_EQ(CannotCreateFile("1\\x.bmp").Message(), "Cannot create file 1\\x.bmp");
    EXPECT_EQ(StreamWriteError().Message(), "Stream write error");
    EXPECT_EQ(NoMoreTimers().Message(), "Not enough timers available");
    EXPECT_EQ(NoCanvasDrawing().Message(), "Canvas does not allow drawing");
}

// The file a failure concerns travels beside the message, which keeps its fixed text.
TEST(FailureMessages, FileFailuresNameTheirFile) {
    EXPECT_EQ(CannotCreateFile("1.jpg").FileName(), "1.jpg");
    const EWriteError Short = StreamWriteError("2.jpg");
    EXPECT_EQ(Short.Message(), "Stream write error");
    EXPECT_EQ(Short.FileName(), "2.jpg");
}

// Handlers elsewhere may catch a base class, so changing a parent here changes which handler takes
// the failure.
TEST(FailureMessages, KindsCatchableAsTheirBases) {
    EXPECT_THROW(throw CannotCreateFile("a"), EInOutError);
    EXPECT_THROW(throw StreamWriteError(), EInOutError);
    EXPECT_THROW(throw NoMoreTimers(), EOutOfResources);
    EXPECT_THROW(throw NoCanvasDrawing(), EInvalidOperation);
    EXPECT_THROW(throw InvalidInteger("a"), Exception);
}

struct TBoxCase {
    const char* Message;
    const char* Shown;
};

void PrintTo(const TBoxCase& Case, std::ostream* Out) { *Out << '"' << Case.Message << '"'; }

class ErrorBox : public ::testing::TestWithParam<TBoxCase> {};

// The full stop is 0x2E. A comma (0x2C) or hyphen (0x2D) sorts before it and gets none, while a
// slash (0x2F) does. The UTF-8 bytes of Cyrillic letters are above 0x7F, so a comparison as signed
// char would wrongly drop the stop.
TEST_P(ErrorBox, FullStopUnlessLastCharacterSortsAtOrBeforeIt) {
    EXPECT_EQ(ErrorBoxText(GetParam().Message), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Texts, ErrorBox, ::testing::Values(
    TBoxCase{"", "."},
    TBoxCase{"Stream write error", "Stream write error."},
    TBoxCase{"Cannot create file 1.jpg", "Cannot create file 1.jpg."},
    TBoxCase{"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
    TBoxCase{"Done.", "Done."},
    TBoxCase{"Stop!", "Stop!"},
    TBoxCase{"trailing blank ", "trailing blank "},
    TBoxCase{"a-", "a-"},
    TBoxCase{"a,", "a,"},
    TBoxCase{"path/", "path/."},
    TBoxCase{"ends in 9", "ends in 9."},
    TBoxCase{"<tag>", "<tag>."},
    TBoxCase{"Ошибка", "Ошибка."},
    TBoxCase{"Готово.", "Готово."}));

}  // namespace
