#include "TestSupport.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

namespace {

// The test framework builds a new object for each test, so trace, writes and problems start empty
// and nothing carries over from one test to the next.
class Trace : public ::testing::Test {
protected:
    // The trace, and the problems GSRoot reports, heard for as long as the test lives.
    gsroot::HostHooks Hooks()
    {
        gsroot::HostHooks hooks;
        // Appends by count, so the bytes need no closing zero and a zero byte among them would be
        // kept.
        hooks.trace = [this](const char* bytes, size_t count) {
            trace.append(bytes, count);
            ++writes;
        };
        hooks.problem = [this](const std::string& problem) { problems.push_back(problem); };
        return hooks;
    }

    std::string              trace;
    // Counts calls of the trace hook, not bytes, which tells a line passed whole from one passed
    // in pieces.
    int                      writes = 0;
    std::vector<std::string> problems;
    // Must stay the last member. Its hooks write to the members above through this, and members
    // are built in order and destroyed in reverse, so the strings exist before the hooks are
    // installed and outlive them.
    gsroot::HookScope        hooks{Hooks()};
};

}  // namespace

TEST_F(Trace, DebugPrintPassesTheFormattedBytesAndAddsNoNewline)
{
    db02Manager.DebugPrint("Zarik: %s %d", "value", -7);
    db02Manager.DebugPrint("%c%%", 'x');
    db02Manager.DebugPrint("\n");
    EXPECT_EQ(trace, "Zarik: value -7x%\n");
    // Three prints, three calls of the hook: a formatted line arrives in one piece although it
    // mixes literal text and conversions.
    EXPECT_EQ(writes, 3);

    trace.clear();
    // Long enough to overrun a fixed buffer of any usual size; the brackets show that both ends of
    // the 100002 bytes arrive.
    const std::string line(100000, 'q');
    db02Manager.DebugPrint("[%s]", line.c_str());
    EXPECT_EQ(trace, "[" + line + "]");

    {
        gsroot::HookScope none{{}};  // no sink: the trace is dropped
        db02Manager.DebugPrint("dropped %d", 1);
    }
    EXPECT_EQ(trace, "[" + line + "]");
}

// What each conversion writes, the same on every target: the values C
// leaves to the library (NaN, infinities, pointers, a null string) in
// GSRoot's one form, and every finite number with the digits of an exact
// printf, huge and tiny ones too.
TEST_F(Trace, DebugPrintWritesEveryConversionAlikeOnEveryTarget)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The sign of a NaN is set by copysign because a comparison cannot show it. The rows expect it
    // to be ignored: this value prints as "nan" with %f and as "+nan" with %+f.
    const double negativeNan = std::copysign(nan, -1.0);
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* expected;
        const char* call;
        void (*print)();
    };
// Keeps the source text of the arguments for the failure message and wraps the call in a lambda.
// The lambda captures nothing, since only then does it convert to the plain function pointer in
// Row.
#define ROW(expected, ...) {expected, #__VA_ARGS__, [] { db02Manager.DebugPrint(__VA_ARGS__); }}
    // Static because a lambda without captures cannot read ordinary local variables. They are
    // assigned apart from the declaration so that they are set on every run of the test.
    static double n, nn, i;
    n = nan, nn = negativeNan, i = inf;
    const Row rows[] = {
        // not numbers and infinities
        ROW("nan", "%f", n),
        ROW("nan, nan", "%f, %f", nn, nn),
        ROW("NAN|NAN|NAN|NAN", "%F|%E|%G|%A", nn, n, n, n),
        ROW("nan|inf|-inf", "%e|%g|%a", nn, i, -i),
        ROW("+nan| inf|    -inf|nan   |", "%+f|% f|%08.2f|%-6f|", nn, i, -i, n),
        ROW("INF, -INF", "%F, %F", i, -i),
        // negative zero keeps its sign, as printf's does
        ROW("-0.000000|-0.000000e+00|-0|-0x0p+0", "%f|%e|%g|%a", -0.0, -0.0, -0.0, -0.0),
        ROW("+0.00e+00", "%+.2e", 0.0),
        // %f, rounded exactly
        ROW("1.500000|2.001|0|2|2|2.2       |", "%f|%.3f|%.0f|%.0f|%.0f|%-10.1f|", 1.5, 2.0005, 0.5, 1.5, 2.5, 2.25),
        ROW("-00003.142|    3.14|3.|3.e+00", "%010.3f|%*.*f|%#.0f|%#.0e", -3.14159, 8, 2, 3.14159, 3.0, 3.0),
        ROW("100000000000000001097906362944045541740492309677311846336810682903157585404911491537163328978494688899061249669721172515611590283743140088328307009198146046031271664502933027185697489699588559043338384466165001178426897626212945177628091195786707458122783970171784415105291802893207873272974885715430223118336.000000", "%f", 1e308),
        ROW("0.000000|1.000000e-300|9.99988867182683005413e-321", "%f|%e|%.20e", 1e-300, 1e-300, 1e-320),
        // %e and %g
        ROW("1.234568E+04|1.700000e+308", "%E|%e", 12345.678, 1.7e308),
        ROW("1e-05|0.0001|1.23457e+08|1E-10|4.94066e-324", "%g|%g|%g|%G|%g", 1e-5, 0.0001, 123456789.0, 1e-10, 5e-324),
        ROW("1.00000|100.|1.00000e-05|0.10000000000000001", "%#g|%#.3g|%#g|%.17g", 1.0, 100.0, 1e-5, 0.1),
        // %a
        ROW("0x1p+0|0x1.999999999999ap-4|-0X1.4P+1|0x1.00p+0", "%a|%a|%A|%.2a", 1.0, 0.1, -2.5, 1.0),
        ROW("0x0.0000000000001p-1022|0x0p+0", "%a|%a", 5e-324, 0.0),
        ROW("1.500000", "%Lf", 1.5L),
        // integers
        ROW("-2147483648|  +42|-42  |-0042|007||", "%d|%+5d|%-5d|%05d|%.3d|%.0d|", INT32_MIN, 42, -42, -42, 7, 0),
        ROW("010|0xff|0|FF| -007", "%#o|%#x|%#X|%X|%5.3d", 8u, 255u, 0u, 255u, -7),
        ROW("ffffffffffff|-9223372036854775808|5000000000", "%llx|%lld|%I64d", 0xFFFFFFFFFFFFULL,
            (long long)INT64_MIN, 5000000000LL),
        ROW("44|4464|7|4000000000", "%hhd|%hu|%zu|%lu", 300, 70000, (size_t)7, 4000000000UL),
        // characters, strings, pointers
        ROW("(null)|ab|a   |    x|%", "%s|%.2s|%-4s|%5c|%%", (const char*)nullptr, "abc", "a", 'x'),
        ROW("(nil)|0x1f00", "%p|%p", (void*)nullptr, (void*)0x1f00),
        ROW("A?", "%lc%lc", (wint_t)L'A', (wint_t)0x263A),
        // what printf does not know stands as it is and takes no argument
        ROW("%y 5 100%", "%y %d 100%", 5),
    };
#undef ROW
    // Some rows rest on arithmetic: 300 as %hhd keeps one byte, 300 - 256 = 44, and 70000 as %hu
    // keeps two, 70000 - 65536 = 4464. Exact ties round to the even digit, so %.0f gives 0, 2 and
    // 2 for 0.5, 1.5 and 2.5.
    for (const Row& row : rows) {
        trace.clear();
        row.print();
        EXPECT_EQ(trace, row.expected) << row.call;
    }

    // Starts at -1 so that a %n that stores nothing differs from one that stores 0. It is tested
    // outside the table because it needs a variable to write to.
    int count = -1;
    trace.clear();
    db02Manager.DebugPrint("ab%ncd", &count);
    EXPECT_EQ(trace, "abcd");
    EXPECT_EQ(count, 2) << "%n stores the count written so far";
}

// A coordinate's "%f" (a whole number of sixteenths, written without a
// general conversion) has the digits of the exact conversion, with every
// precision, sign and flag.
TEST_F(Trace, DebugPrintWritesCoordinatesAsTheExactConversionDoes)
{
    std::vector<double> values = {0.0625, -0.0625, 2940.25, 19980.0, 281474976710655.9375, 281474976710656.0,
                                  1e20, 0.1, 1.0 / 32};
    for (int k = -5000; k <= 5000; ++k)
        values.push_back(k * 0.0625 + (k % 7) * 1048576.0);
    for (double value : values)
        for (int precision : {0, 3, 4, 5, 6, 12}) {
            char exact[512];
            const std::to_chars_result written =
                std::to_chars(exact, exact + sizeof exact, std::fabs(value), std::chars_format::fixed, precision);
            const std::string digits(exact, written.ptr);
            const std::string sign = std::signbit(value) ? "-" : "+";
            trace.clear();
            db02Manager.DebugPrint("%.*f|%+.*f", precision, value, precision, value);
            ASSERT_EQ(trace, (sign == "-" ? "-" : "") + digits + "|" + sign + digits) << value << " " << precision;
        }
    trace.clear();
    db02Manager.DebugPrint("%#12.4f|%-9f|%010.5f", 1.5, -2.25, -0.0625);
    EXPECT_EQ(trace, "      1.5000|-2.250000|-000.06250");
}

TEST_F(Trace, DebugPrintRefusesAFormatItCannotWriteAndSaysWhich)
{
    db02Manager.DebugPrint("%1$d and %2$d\n", 1, 2);
    db02Manager.DebugPrint("%99999999d\n", 1);
    // The bad conversion stands behind 1000 ordinary characters, so an empty trace shows that the
    // text before it was held back too. The message quotes the first 60 characters and gives the
    // full length, 1000 + 4 = 1004.
    const std::string longFormat = std::string(1000, 'f') + "%1$d";
    db02Manager.DebugPrint(longFormat.c_str(), 1);
    EXPECT_EQ(trace, "") << "nothing of a refused line is written";
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "DebugPrint: cannot format \"%1$d and %2$d\\n\": positional arguments (\"%n$\") are not supported");
    EXPECT_EQ(problems[1], "DebugPrint: cannot format \"%99999999d\\n\": a width over 1048576");
    EXPECT_EQ(problems[2], "DebugPrint: cannot format \"" + std::string(60, 'f') +
                               "...\" (1004 bytes): positional arguments (\"%n$\") are not supported");
}

TEST_F(Trace, ClearMemoryFillsExactlyTheCountGivenWithTheFillGiven)
{
    // The fill is taken as given, and any but 0 is reported: the callers
    // clear records, so another fill is a caller's fault even where the
    // bytes it leaves are never read.
    struct Case {
        GSSize      count;
        Int32       fill;
        const char* after;
        const char* problem;
    };
    const Case cases[] = {
        {0, 0, "abcdefgh", nullptr},
        {-3, 0, "abcdefgh", nullptr},
        {5, 0, "\0\0\0\0\0fgh", nullptr},
        {8, 0, "\0\0\0\0\0\0\0\0", nullptr},
        {3, 1, "\1\1\1defgh", "ClearMemory: fill 1 for 3 bytes; records are cleared with 0"},
        {2, -1, "\xFF\xFF" "cdefgh", "ClearMemory: fill -1 for 2 bytes; records are cleared with 0"},
        {4, 0x141, "AAAAefgh", "ClearMemory: fill 321 for 4 bytes; records are cleared with 0"},
        {0, 7, "abcdefgh", "ClearMemory: fill 7 for 0 bytes; records are cleared with 0"},
    };
    for (const Case& c : cases) {
        problems.clear();
        char bytes[9] = "abcdefgh";
        bnManager.ClearMemory(bytes, c.count, c.fill);
        EXPECT_EQ(std::memcmp(bytes, c.after, 8), 0) << "count " << c.count << ", fill " << c.fill;
        if (c.problem == nullptr)
            EXPECT_TRUE(problems.empty()) << "count " << c.count << ", fill " << c.fill;
        else
            EXPECT_EQ(problems, std::vector<std::string>{c.problem});
    }
}
