// The attribute reader over a parser-style array (name, value, ..., nullptr).
#include "config/attribute_source.h"
#include "config/xml_attributes.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A reader attached to the given pairs, kept alive for the reader's whole life.
class Element {
public:
    // The vector is taken by value and moved into the member, so the pointer array the reader
    // walks belongs to this object. The strings it points to are not copied; they must outlive the
    // element, as string literals do.
    explicit Element(std::vector<const char*> strings) : mStrings(std::move(strings))
    {
        // The terminator goes in before Attach, because push_back may move the array and leave an
        // earlier data() pointer dangling. With no pairs at all the array is this one nullptr,
        // which is still a valid, empty list.
        mStrings.push_back(nullptr);
        mReader.Attach(mStrings.data());
    }
    cXmlAttributes& operator*() { return mReader; }
    cXmlAttributes* operator->() { return &mReader; }

private:
    // Declared before mReader, so it is built first and destroyed last, and the array is there for
    // as long as the reader is.
    std::vector<const char*> mStrings;
    cXmlAttributes mReader;
};

TEST(XmlAttributes, FoundMissingAndConsumedCounts)
{
    Element e({"r", "0.5", "g", "2"});
    float f = 0.0f;
    EXPECT_TRUE(e->GetFloat("r", f, 1.0f));
    EXPECT_EQ(f, 0.5f);
    // b is absent: the call answers false but still writes the default, so f no longer holds the
    // 0.5 read before.
    EXPECT_FALSE(e->GetFloat("b", f, 1.0f));
    EXPECT_EQ(f, 1.0f);
    // The miss on b clears mAllFound, and the successful read of G further down does not set it
    // again.
    EXPECT_FALSE(e->mAllFound);
    // The counts are of the element's attributes, not of calls: r has been read and g has not,
    // while the miss on b adds to neither.
    EXPECT_EQ(e->CountConsumed(), 1);
    EXPECT_EQ(e->CountUnconsumed(), 1);
    EXPECT_FALSE(e->AllConsumed());
    int i = 0;
    // Names are matched without regard to case, so G finds g and takes the counts to 2 and 0.
    EXPECT_TRUE(e->GetInt("G", i));
    EXPECT_EQ(i, 2);
    EXPECT_TRUE(e->AllConsumed());
    EXPECT_EQ(e->CountConsumed(), 2);
    EXPECT_EQ(e->CountUnconsumed(), 0);
    EXPECT_FALSE(e->mAllFound);
    // A second read finds it again and counts it once.
    EXPECT_TRUE(e->GetInt("g", i));
    EXPECT_EQ(e->CountConsumed(), 2);
}

struct BoolCase {
    const char* value;
    bool found;
    bool out;  // when found
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const BoolCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class GetBool : public ::testing::TestWithParam<BoolCase> {};

TEST_P(GetBool, Rules)
{
    const BoolCase& c = GetParam();
    // Both starting values are tried because a value that is not understood must leave out alone.
    // With a single start, a reader that happened to write that same value would pass.
    for (const bool before : {false, true}) {
        Element e({"enabled", c.value});
        bool out = before;
        EXPECT_EQ(e->GetBool("enabled", out), c.found) << '"' << c.value << '"';
        // For "yes" out must equal before: false in the first round, true in the second. For "0"
        // it must be false in both.
        EXPECT_EQ(out, c.found ? c.out : before) << '"' << c.value << '"';
        EXPECT_TRUE(e->AllConsumed());  // found, even when not understood
        // mAllFound is about missing names, not unreadable values, so it stays set even where
        // GetBool answered false.
        EXPECT_TRUE(e->mAllFound);
    }
}

// "0" and the word false in either case read as false. "00" and "0.0" are zero in value, yet they
// are not understood. Numbers other than zero read as true, negative and fractional ones included,
// and so does "True".
INSTANTIATE_TEST_SUITE_P(Values, GetBool,
                         ::testing::Values(BoolCase{"0", true, false}, BoolCase{"false", true, false},
                                           BoolCase{"FALSE", true, false}, BoolCase{"1", true, true},
                                           BoolCase{"-1", true, true}, BoolCase{"7", true, true},
                                           BoolCase{"1.5", true, true}, BoolCase{"True", true, true},
                                           BoolCase{"00", false, false}, BoolCase{"0.0", false, false},
                                           BoolCase{"yes", false, false}, BoolCase{"no", false, false},
                                           BoolCase{"", false, false}),
                         [](const auto& info) { return nubilo::test::CaseName(info.index, info.param.value); });

// A missing name and a value not understood both answer false and leave out alone; the difference
// shows in mAllFound, which the missing name clears.
TEST(XmlAttributes, MissingBoolLeavesOutAndClearsAllFound)
{
    Element e({});
    bool out = true;
    EXPECT_FALSE(e->GetBool("enabled", out));
    EXPECT_TRUE(out);
    EXPECT_FALSE(e->mAllFound);
}

// Integers are read as the runtime's atoi reads them on this host: strtol, then the low 32 bits.
struct IntCase {
    const char* value;
    int asInt;
    // The low 16 bits of asInt, taken as signed: 70000 - 65536 is 4464, and 40000 - 65536 is
    // -25536.
    short asShort;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const IntCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class Integers : public ::testing::TestWithParam<IntCase> {};

TEST_P(Integers, IntAndShort)
{
    const IntCase& c = GetParam();
    Element e({"v", c.value});
    // No case expects -7, so a call that answered true without writing would be noticed. The
    // default 99 is in no case either, so d shows that a present attribute wins over the default.
    int i = -7;
    short s = -7;
    int d = -7;
    EXPECT_TRUE(e->GetInt("v", i));
    EXPECT_TRUE(e->GetShort("v", s));
    EXPECT_TRUE(e->GetIntWithDefault("v", d, 99));
    EXPECT_EQ(i, c.asInt) << c.value;
    EXPECT_EQ(s, c.asShort) << c.value;
    EXPECT_EQ(d, c.asInt) << c.value;
}

// 99999999999 less 23 times 4294967296 leaves 1215752191; the low 16 bits of that are 59391, which
// is -6145 as a short. LONG_MAX ends in 32 one bits, hence -1, and LONG_MIN in 32 zero bits, hence
// 0. The lowest int is written as a subtraction because 2147483648 does not fit an int before the
// minus applies.
INSTANTIATE_TEST_SUITE_P(Values, Integers,
                         ::testing::Values(IntCase{"70000", 70000, 4464}, IntCase{"40000", 40000, -25536},
                                           IntCase{"-40000", -40000, 25536}, IntCase{"  42xyz", 42, 42},
                                           IntCase{"+17", 17, 17}, IntCase{"text", 0, 0}, IntCase{"", 0, 0},
                                           IntCase{"2147483647", 2147483647, -1},
                                           IntCase{"-2147483648", -2147483647 - 1, 0},
                                           IntCase{"4294967296", 0, 0},
                                           IntCase{"99999999999", 1215752191, -6145},
                                           // Past the 64-bit range strtol saturates at LONG_MAX / LONG_MIN.
                                           IntCase{"99999999999999999999999", -1, -1},
                                           IntCase{"-99999999999999999999999", 0, 0}),
                         [](const auto& info) { return nubilo::test::CaseName(info.index, info.param.value); });

struct FloatCase {
    const char* value;
    float expected;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const FloatCase& c, std::ostream* os) { *os << '"' << c.value << '"'; }

class Floats : public ::testing::TestWithParam<FloatCase> {};

TEST_P(Floats, NarrowedAsTheHardwareRounds)
{
    Element e({"v", GetParam().value});
    // Neither 123 nor the default 5 is expected by a case, so a passing result must come from the
    // attribute's text.
    float f = 123.0f;
    EXPECT_TRUE(e->GetFloat("v", f, 5.0f));
    // NaN is unequal to itself, so EXPECT_EQ would fail for "nan" even with the right result.
    if (std::isnan(GetParam().expected))
        EXPECT_TRUE(std::isnan(f)) << GetParam().value;
    else
        EXPECT_EQ(f, GetParam().expected) << GetParam().value;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

// FLT_MAX is 0x1.fffffep+127 and the next step up would be 2^128, so halfway is 0x1.ffffffp+127.
// That tie goes to infinity, while 0x1.fffffefp+127 lies below it and comes down to FLT_MAX. 1e39
// fits a double but not a float, 1e400 fits neither, and 1e-50 is far below the smallest float, so
// it becomes zero.
INSTANTIATE_TEST_SUITE_P(Values, Floats,
                         ::testing::Values(FloatCase{"0.5", 0.5f}, FloatCase{" -0.25junk", -0.25f},
                                           FloatCase{"text", 0.0f}, FloatCase{"1e30", 1e30f},
                                           FloatCase{"-1e39", -kInf}, FloatCase{"1e39", kInf},
                                           FloatCase{"1e400", kInf}, FloatCase{"inf", kInf},
                                           FloatCase{"-infinity", -kInf}, FloatCase{"nan", std::nanf("")},
                                           // Just past FLT_MAX still rounds down to it; halfway rounds up.
                                           FloatCase{"3.4028235e38", FLT_MAX}, FloatCase{"0x1.fffffefp+127", FLT_MAX},
                                           FloatCase{"0x1.ffffffp+127", kInf}, FloatCase{"-0x1.fffffefp+127", -FLT_MAX},
                                           FloatCase{"1e-50", 0.0f}),
                         [](const auto& info) { return nubilo::test::CaseName(info.index, info.param.value); });

TEST(XmlAttributes, NamesDifferingInCaseFindTheFirst)
{
    Element e({"Rate", "1", "rate", "2"});
    // The first match in array order wins, even over a later name spelled exactly as asked: "rate"
    // still gets 1, not 2.
    for (const char* name : {"rate", "RATE", "Rate"}) {
        int v = 0;
        EXPECT_TRUE(e->GetInt(name, v));
        EXPECT_EQ(v, 1) << name;
    }
    // Three reads of one attribute count once, and the second attribute, hidden behind the first,
    // stays unconsumed.
    EXPECT_EQ(e->CountConsumed(), 1);
    EXPECT_EQ(e->CountUnconsumed(), 1);
}

TEST(XmlAttributes, ElementWithoutAttributes)
{
    Element e({});
    std::string s = "keep";
    std::u16string w = u"keep";
    char buffer[4] = "ab";
    int i = 5;
    short sh = 6;
    float f = 0.0f;
    int d = 0;
    // On a miss the getters differ: the two string getters empty their output, GetCString, GetInt
    // and GetShort leave it as it was, and GetFloat and GetIntWithDefault write the default.
    EXPECT_FALSE(e->GetString("x", s));
    EXPECT_FALSE(e->GetWideString("x", w));
    EXPECT_FALSE(e->GetCString("x", buffer, sizeof buffer));
    EXPECT_FALSE(e->GetInt("x", i));
    EXPECT_FALSE(e->GetShort("x", sh));
    EXPECT_FALSE(e->GetFloat("x", f, 2.5f));
    EXPECT_FALSE(e->GetIntWithDefault("x", d, 9));
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(w.empty());
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(i, 5);
    EXPECT_EQ(sh, 6);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(d, 9);
    // No attribute is left over, so this holds although seven lookups failed; the failures show in
    // mAllFound instead.
    EXPECT_TRUE(e->AllConsumed());
    EXPECT_EQ(e->CountConsumed(), 0);
    EXPECT_EQ(e->CountUnconsumed(), 0);
    EXPECT_FALSE(e->mAllFound);
}

// A plain cAttributeSource writes nothing on a miss, neither defaults nor emptied strings: f stays
// 1.5 although 9.0 is offered. An attached reader without attributes answers false too, but does
// write those.
TEST(XmlAttributes, BareSourceFindsNothingAndTouchesNothing)
{
    cAttributeSource source;
    cAttributeSource& s = source;
    std::string text = "keep";
    std::u16string wide = u"keep";
    bool b = true;
    char buffer[4] = "ab";
    float f = 1.5f;
    int i = 5;
    short sh = 6;
    int d = 7;
    EXPECT_FALSE(s.GetString("x", text));
    EXPECT_FALSE(s.GetWideString("x", wide));
    EXPECT_FALSE(s.GetBool("x", b));
    EXPECT_FALSE(s.GetCString("x", buffer, sizeof buffer));
    EXPECT_FALSE(s.GetFloat("x", f, 9.0f));
    EXPECT_FALSE(s.GetInt("x", i));
    EXPECT_FALSE(s.GetShort("x", sh));
    EXPECT_FALSE(s.GetIntWithDefault("x", d, 9));
    EXPECT_EQ(text, "keep");
    EXPECT_EQ(wide, u"keep");
    EXPECT_TRUE(b);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(sh, 6);
    EXPECT_EQ(d, 7);
}

TEST(XmlAttributes, StringsAndWideStrings)
{
    // The value is UTF-8. GetString hands its bytes over unchanged, while GetWideString decodes
    // them to UTF-16, where U+1F525 takes two code units.
    Element e({"name", "caf\xC3\xA9 \xF0\x9F\x94\xA5", "empty", ""});
    std::string s;
    std::u16string w;
    EXPECT_TRUE(e->GetString("NAME", s));
    EXPECT_EQ(s, "caf\xC3\xA9 \xF0\x9F\x94\xA5");
    EXPECT_TRUE(e->GetWideString("name", w));
    EXPECT_EQ(w, u"caf\u00E9 \U0001F525");
    // Filled first, so that an empty result proves the call wrote it. A missing name would empty s
    // as well; the answer true is what tells the two apart.
    s = "x";
    EXPECT_TRUE(e->GetString("empty", s));
    EXPECT_TRUE(s.empty());
}

// The value is cut to the buffer, always terminated, and still answers found.
struct CStringCase {
    const char* value;
    // The size told to GetCString, terminator included. It must not exceed the 8 bytes of the
    // test's array.
    std::size_t size;
    const char* expected;
};

// Names the case where a test reports its parameter (instead of its raw bytes).
void PrintTo(const CStringCase& c, std::ostream* os) { *os << '"' << c.value << "\" in " << c.size; }

class GetCString : public ::testing::TestWithParam<CStringCase> {};

TEST_P(GetCString, CutToTheBufferAndTerminated)
{
    const CStringCase& c = GetParam();
    Element e({"v", c.value});
    char buffer[8];
    // The filler shows which bytes the call left alone. It also leaves the array without a
    // terminator, so the comparison below depends on the call writing one.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_TRUE(e->GetCString("v", buffer, c.size));
    EXPECT_STREQ(buffer, c.expected);
    // For "abcd" in 4, three letters and the terminator fill bytes 0 to 3, and bytes 4 to 7 must
    // still be '#'. With size 8 there is nothing left to check.
    for (std::size_t k = c.size; k < sizeof buffer; ++k) EXPECT_EQ(buffer[k], '#') << "written past the buffer at " << k;
}

INSTANTIATE_TEST_SUITE_P(Sizes, GetCString,
                         ::testing::Values(CStringCase{"abc", 8, "abc"}, CStringCase{"abc", 4, "abc"},
                                           CStringCase{"abcd", 4, "abc"}, CStringCase{"abcdefghij", 5, "abcd"},
                                           CStringCase{"abc", 1, ""}),
                         [](const auto& info) {
                             // The size goes into the name along with the value, since "abc" is
                             // tried with three sizes.
                             return nubilo::test::CaseName(info.index, std::string(info.param.value) + " in " +
                                                                           std::to_string(info.param.size));
                         });

TEST(XmlAttributes, CStringIntoNoBufferWritesNothing)
{
    Element e({"v", "abc"});
    char buffer[2] = {'#', '#'};
    // Size 0 has no room even for the terminator, so nothing may be written; the attribute exists,
    // so the answer is still true.
    EXPECT_TRUE(e->GetCString("v", buffer, 0));
    EXPECT_EQ(buffer[0], '#');
}

}  // namespace
