/*
 * Turns transcript texts into timed lines and checks their wording, their start and end, and when
 * they expire. Times are angles of the global day clock, so the fixture pins that clock to noon
 * and each test moves it by hand. Moving the clock removes nothing by itself; expired lines go
 * when update() runs.
 */
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio/sound_transcripts.h"
#include "core/globals.h"

namespace
{

// The day clock at a time of day, in degrees.
double clock_at(int Hour, int Minute, double Second)
{
    // A day of 86400 s spans 360 degrees, which makes 240 s a degree: noon is 43200 / 240 = 180.
    return (Hour * 3600 + Minute * 60 + Second) / 240.0;
}

class TranscriptTest : public ::testing::Test
{
protected:
    // The clock is global state shared with other tests, so its old angle is saved before noon is
    // set and put back by the destructor.
    TranscriptTest() : m_clock(Global.day_angle) { Global.day_angle = clock_at(12, 0, 0); }
    ~TranscriptTest() override { Global.day_angle = m_clock; }

    // The lines' texts with their start and end in seconds from noon.
    struct shown
    {
        std::string text;
        double start, end;
    };
    std::vector<shown> lines() const
    {
        std::vector<shown> result;
        for (auto const& line : transcripts.lines())
        {
            result.push_back(
                {line.text, (line.start - clock_at(12, 0, 0)) * 240.0, (line.end - clock_at(12, 0, 0)) * 240.0});
        }
        return result;
    }

    sound_transcripts transcripts;

private:
    double m_clock;
};

TEST_F(TranscriptTest, EntriesShowForTheirBracketedTimes)
{
    // tenths of a second for the start, 0.12 s a unit for the end; plain text 0.12 s a character from now
    std::string const fifty(50, 'x');
    // Start [10] is 1.0 s and end [25] is 25 * 0.12 = 3.0 s; the bar inside a text becomes a
    // space.
    transcripts.add_text("[10][25]Train 12, proceed\n[30][50]Over|and out\n");
    transcripts.add_text(fifty);
    transcripts.add_text("[5][10]Hi\nplain words");
    transcripts.add_text("");
    auto const shown = lines();
    ASSERT_EQ(shown.size(), 5u);
    struct expected
    {
        char const* text;
        double start, end;
    };
    std::vector<expected> const want{{"Train 12, proceed", 1.0, 3.0},
                                     {"Over and out", 3.0, 6.0},
                                     {fifty.c_str(), 0.0, 6.0},
                                     {"Hi", 0.5, 1.2},
                                     {"plain words", 0.0, 11 * 0.12}};
    for (std::size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(shown[i].text, want[i].text);
        EXPECT_NEAR(shown[i].start, want[i].start, 0.01) << want[i].text;
        EXPECT_NEAR(shown[i].end, want[i].end, 0.01) << want[i].text;
    }
}

TEST_F(TranscriptTest, AddsNothingForAnEmptySpanAndStripsPolishLetters)
{
    transcripts.add("never", 2.f, 2.f);
    EXPECT_TRUE(transcripts.lines().empty());
    // The literal is split after each \xbf because the letters d and a are hex digits and would
    // otherwise be read into the escape.
    transcripts.add_text("[0][20]Uwaga, poci\xb9g odje\xbf"
                         "d\xbf"
                         "a\n");
    ASSERT_EQ(transcripts.lines().size(), 1u);
    EXPECT_EQ(transcripts.lines().front().text, "Uwaga, pociag odjezdza");
}

TEST_F(TranscriptTest, LinesExpireFromTheFrontOnly)
{
    transcripts.add("long", 0.f, 60.f);
    transcripts.add("short", 0.f, 5.f);
    Global.day_angle = clock_at(12, 0, 30);
    transcripts.update();
    // the short line has ended but waits for the one before it
    EXPECT_EQ(transcripts.lines().size(), 2u);
    // At 61 s the front line has passed its end at 60 s, so one update drops it and the short one
    // behind it.
    Global.day_angle = clock_at(12, 1, 1);
    transcripts.update();
    EXPECT_TRUE(transcripts.lines().empty());
}

TEST_F(TranscriptTest, ALineSurvivesMidnight)
{
    // The line ends 30 s later, at 0:00:20, after the angle has wrapped from 360 to 0: kept at
    // 0:00:19, gone at 0:00:21.
    Global.day_angle = clock_at(23, 59, 50);
    transcripts.add("late call", 0.f, 30.f);
    for (auto const& [hour, minute, second, kept] : std::vector<std::tuple<int, int, double, bool>>{
             {23, 59, 59, true}, {0, 0, 5, true}, {0, 0, 19, true}, {0, 0, 21, false}})
    {
        Global.day_angle = clock_at(hour, minute, second);
        transcripts.update();
        EXPECT_EQ(transcripts.lines().size(), kept ? 1u : 0u) << hour << ":" << minute << ":" << second;
    }
}

} // namespace
