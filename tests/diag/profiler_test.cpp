/*
 * Drives the profiler with a counter the tests set by hand, then checks the section table it
 * builds and the text it prints. Record sends its marks through BeginSection alone, so a section
 * closes when its name comes again while it is open. Frame wraps a list of marks in BeginFrame and
 * EndFrame, and the table is read after the frame has ended. Rows are expected in order of first
 * appearance, with times in seconds.
 */
#include "diag/profiler.h"
#include "tests/support/debug_output_recorder.h"
#include "tests/support/fake_counter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using nubilo::test::FakeCounter;
using nubilo::test::DebugOutputRecorder;

// A counter far from zero: converting counter values to float before subtracting them would
// lose these microsecond differences entirely.
constexpr std::int64_t kBase = 1'000'000'000'000'000;
// Used as the counter's frequency: one count is one microsecond.
constexpr std::int64_t kMicroseconds = 1'000'000;

struct Mark {
    const char* name;
    std::int64_t at;  // microseconds after kBase
};

struct ExpectedSection {
    const char* name;
    int calls;
    double seconds;
    const char* parent;  // nullptr at the outer level
};

class Profiler : public ::testing::Test {
protected:
    FakeCounter counter{kMicroseconds};
    std::unique_ptr<cProfiler> profiler = std::make_unique<cProfiler>();
    // A deque does not move its elements when it grows at the end, so the c_str() pointers handed
    // to the profiler stay valid; a vector could reallocate and leave them dangling.
    std::deque<std::string> names;  // each mark gets its own copy of the text

    // Near 10^15 adjacent floats lie 2^26 counts apart, about 67 seconds, so the subtraction has
    // to come before any conversion to float.
    void At(std::int64_t microseconds) { counter.now = kBase + microseconds; }

    void Record(const Mark& mark)
    {
        At(mark.at);
        profiler->BeginSection(names.emplace_back(mark.name).c_str());
    }

    void Frame(std::int64_t begin, const std::vector<Mark>& marks, std::int64_t end)
    {
        At(begin);
        profiler->BeginFrame();
        for (const Mark& mark : marks) Record(mark);
        At(end);
        profiler->EndFrame();
    }

    std::vector<ProfileSection> Sections()
    {
        const ProfileSection* table = nullptr;
        unsigned count = 0;
        profiler->GetSections(&table, &count);
        return std::vector<ProfileSection>(table, table + count);
    }

    // A wrong row count ends this helper but not the test, and keeps the loop from indexing past
    // either list. The tolerance of 1e-7 is a tenth of a count.
    void ExpectTable(const std::vector<ExpectedSection>& expected, const char* label)
    {
        const ProfileSection* table = nullptr;
        unsigned count = 0;
        profiler->GetSections(&table, &count);
        ASSERT_EQ(count, expected.size()) << label;
        for (unsigned i = 0; i < count; ++i) {
            const ProfileSection& s = table[i];
            const ExpectedSection& e = expected[i];
            EXPECT_STREQ(s.mName, e.name) << label;
            EXPECT_EQ(s.mCalls, e.calls) << label << " " << e.name;
            EXPECT_NEAR(s.mTotalSeconds, e.seconds, 1e-7) << label << " " << e.name;
            // A missing parent is reported as a failure here, because reading mParent->mName
            // through null would crash the run.
            if (e.parent == nullptr)
                EXPECT_EQ(s.mParent, nullptr) << label << " " << e.name;
            else if (s.mParent == nullptr)
                ADD_FAILURE() << label << " " << e.name << " has no parent";
            else
                EXPECT_STREQ(s.mParent->mName, e.parent) << label << " " << e.name;
        }
    }
};

// In the fourth case A runs from 0 to 10 and from 30 to 50, 30 microseconds in two calls; the
// second lies inside B, yet A's parent stays null. In the last, Open counts no call and no time
// but is still Closed's parent.
TEST_F(Profiler, AggregatesNestingAndRepeatedCalls)
{
    const struct {
        const char* label;
        std::vector<Mark> marks;
        std::vector<ExpectedSection> table;
    } cases[] = {
        {"frame with update and render",
         {{"Frame", 0}, {"Update", 100}, {"Update", 300}, {"Render", 400}, {"Render", 900}, {"Frame", 1000}},
         {{"Frame", 1, 0.001, nullptr}, {"Update", 1, 0.0002, "Frame"}, {"Render", 1, 0.0005, "Frame"}}},
        {"two calls are summed",
         {{"A", 0}, {"A", 100}, {"A", 500}, {"A", 750}},
         {{"A", 2, 0.00035, nullptr}}},
        {"X then Y inside it, then Z beside it",
         {{"X", 0}, {"Y", 10}, {"Y", 20}, {"X", 30}, {"Z", 40}, {"Z", 50}},
         {{"X", 1, 0.00003, nullptr}, {"Y", 1, 0.00001, "X"}, {"Z", 1, 0.00001, nullptr}}},
        {"parent fixed at first appearance",
         {{"A", 0}, {"A", 10}, {"B", 20}, {"A", 30}, {"A", 50}, {"B", 60}},
         {{"A", 2, 0.00003, nullptr}, {"B", 1, 0.00004, nullptr}}},
        {"a call never ended",
         {{"Open", 0}, {"Closed", 10}, {"Closed", 30}},
         {{"Open", 0, 0.0, nullptr}, {"Closed", 1, 0.00002, "Open"}}},
    };
    for (const auto& c : cases) {
        Frame(0, c.marks, 1000);
        ExpectTable(c.table, c.label);
    }
}

TEST_F(Profiler, NamesMatchByTextNotAddress)
{
    char begin[] = "Update";
    char end[] = "Update";
    ASSERT_NE(static_cast<void*>(begin), static_cast<void*>(end));
    At(0);
    profiler->BeginFrame();
    At(10);
    profiler->BeginSection(begin);
    At(40);
    profiler->EndSection(end);
    profiler->EndFrame();
    ExpectTable({{"Update", 1, 0.00003, nullptr}}, "copies");
}

// Update takes 350 - 100 = 250 of 1000 microseconds, a share of 0.25.
TEST_F(Profiler, FrameShareUsesTheFrameLength)
{
    Frame(0, {{"Update", 100}, {"Update", 350}}, 1000);
    auto table = Sections();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_NEAR(table[0].mFrameShare, 0.25f, 1e-6);
    EXPECT_FALSE(table[0].mOpen);
    EXPECT_EQ(table[0].mStartCounter, 0);

    // A frame of no length has no share rather than NaN.
    Frame(500, {{"Update", 500}, {"Update", 500}}, 500);
    table = Sections();
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].mFrameShare, 0.0f);
}

TEST_F(Profiler, DropsMarksOutsideAFrameAndPastTheCap)
{
    At(0);
    profiler->BeginSection("Before");
    Frame(0, {{"Inside", 10}, {"Inside", 20}}, 30);
    At(40);
    // Were this mark kept, the table would hold an open After row with Next as its child.
    profiler->BeginSection("After");
    Frame(50, {{"Next", 60}, {"Next", 70}}, 80);
    ExpectTable({{"Next", 1, 0.00001, nullptr}}, "outside a frame");

    // Mark i is at microsecond i, so the marks pair up as calls of one microsecond; 0.000512
    // seconds means 512 calls, from 1024 marks. The two Dropped marks come after the cap and must
    // leave no row.
    std::vector<Mark> marks(cProfiler::kMaxEvents, Mark{"Counted", 0});
    for (std::size_t i = 0; i < marks.size(); ++i) marks[i].at = static_cast<std::int64_t>(i);
    marks.push_back({"Dropped", 2000});
    marks.push_back({"Dropped", 2001});
    Frame(0, marks, 3000);
    ExpectTable({{"Counted", static_cast<int>(cProfiler::kMaxEvents / 2), 0.000512, nullptr}}, "cap");
}

TEST_F(Profiler, EmptyFrameKeepsThePreviousTable)
{
    Frame(0, {{"A", 10}, {"A", 30}}, 100);
    Frame(100, {}, 200);
    ExpectTable({{"A", 1, 0.00002, nullptr}}, "empty frame");
}

std::string Numbered(char prefix, unsigned number)
{
    std::string name(1, prefix);
    name += std::to_string(number);
    return name;
}

TEST_F(Profiler, ExtraSectionsAndLevelsAreLeftOut)
{
    std::vector<Mark> many;
    std::vector<std::string> manyNames;
    // Names S0 to S64, one more than the 64 rows allowed. The list is complete before any c_str()
    // is taken, as growing it could invalidate those pointers.
    for (unsigned i = 0; i <= cProfiler::kMaxSections; ++i) manyNames.push_back(Numbered('S', i));
    for (const auto& name : manyNames) {
        many.push_back({name.c_str(), 0});
        many.push_back({name.c_str(), 1});
    }
    Frame(0, many, 10);
    auto table = Sections();
    ASSERT_EQ(table.size(), cProfiler::kMaxSections);
    EXPECT_STREQ(table.back().mName, "S63");

    // Seventeen levels: the innermost is left out, and the stack still unwinds for what follows.
    std::vector<Mark> deep;
    std::vector<std::string> levelNames;
    for (unsigned i = 0; i <= cProfiler::kMaxDepth; ++i) levelNames.push_back(Numbered('L', i));
    for (const auto& name : levelNames) deep.push_back({name.c_str(), 0});
    // Ends run from the innermost level outwards. L16 gets no row, and its end must not close L15;
    // Tail then starts at the outer level as the seventeenth row.
    for (auto it = levelNames.rbegin(); it != levelNames.rend(); ++it) deep.push_back({it->c_str(), 5});
    deep.push_back({"Tail", 6});
    deep.push_back({"Tail", 7});
    Frame(0, deep, 10);
    table = Sections();
    ASSERT_EQ(table.size(), cProfiler::kMaxDepth + 1);
    EXPECT_STREQ(table[15].mName, "L15");
    ASSERT_NE(table[15].mParent, nullptr);
    EXPECT_STREQ(table[15].mParent->mName, "L14");
    EXPECT_EQ(table[15].mCalls, 1);
    EXPECT_STREQ(table[16].mName, "Tail");
    EXPECT_EQ(table[16].mParent, nullptr);
}

// The printed figure is the mean per call: Update's two calls of 12000 microseconds give 0.024 / 2
// = 0.012.
TEST_F(Profiler, PrintStatsWritesTheTable)
{
    Frame(0, {{"Update", 0}, {"Update", 12000}, {"Render", 13000}, {"Update", 20000}, {"Update", 32000}}, 40000);
    DebugOutputRecorder output;
    profiler->PrintStats();
    const std::vector<std::string> expected = {
        "==== Timing stats ====\n",
        "Update\t0.012000\n",
        "Render\t0.000000\n",  // never ended: no average
        "======================\n",
    };
    EXPECT_EQ(output.calls, expected);
}

// The name is cut, not the number: 117 characters of it plus the 10 of tab, value and newline make
// 127.
TEST_F(Profiler, PrintStatsShortensALongNameButKeepsTheValue)
{
    const std::string name(200, 'n');
    Frame(0, {{name.c_str(), 0}, {name.c_str(), 500}}, 1000);
    DebugOutputRecorder output;
    profiler->PrintStats();
    ASSERT_EQ(output.calls.size(), 3u);
    const std::string& line = output.calls[1];
    EXPECT_EQ(line.size(), 127u);
    EXPECT_EQ(line.substr(line.size() - 10), "\t0.000500\n");
}

// PrintStats in mid-frame drops the marks but leaves the frame recording. Had Discarded survived,
// it would be the first row and Kept's parent.
TEST_F(Profiler, PrintStatsDiscardsTheFrameSoFar)
{
    DebugOutputRecorder output;
    At(0);
    profiler->BeginFrame();
    Record({"Discarded", 10});
    profiler->PrintStats();
    Record({"Kept", 20});
    Record({"Kept", 30});
    At(40);
    profiler->EndFrame();
    ExpectTable({{"Kept", 1, 0.00001, nullptr}}, "after print");
}

}  // namespace
