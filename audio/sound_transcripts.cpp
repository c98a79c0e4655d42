#include "audio/sound_transcripts.h"

#include "core/globals.h"
#include "core/parser.h"
#include "core/utilities.h"

namespace audio
{

sound_transcripts Transcripts;

} // namespace audio

namespace
{

constexpr float seconds_per_degree = 240.f;
// a clock difference beyond half a day is taken to lie across midnight
constexpr float half_day = 180.f;

float day_clock()
{
    return static_cast<float>(Global.day_angle);
}

} // namespace

void sound_transcripts::add(std::string const& Text, float Start, float End)
{
    if (Start == End)
    {
        return;
    }
    float const clock = day_clock();
    m_lines.push_back(
        {Start / seconds_per_degree + clock, End / seconds_per_degree + clock, replace_char(Text, '|', ' ')});
    m_nextexpiry = m_lines.front().end;
}

void sound_transcripts::add_text(std::string const& Text)
{
    if (Text.empty())
    {
        return;
    }
    std::string text = Text;
    strip_polish_diacritics(text);
    cParser parser(text, cParser::buffer_TEXT);
    constexpr char const* breaks = "[]\n";
    while (parser.fetchTokens(3, false, breaks))
    {
        float start = 0.f;
        float end = 0.f;
        std::string line;
        parser.takeFloat(start).takeFloat(end).takeString(line);
        add(line, start * 0.1f, end * 0.12f);
    }
    // what is left is plain text, shown from now at 0.12 s a character
    for (;;)
    {
        std::string line;
        parser.takeString(line);
        if (line.empty())
        {
            break;
        }
        add(line, 0.f, static_cast<float>(line.size()) * 0.12f);
    }
}

void sound_transcripts::update()
{
    float const clock = day_clock();
    if (m_nextexpiry - clock > half_day)
    {
        // the expiry was set by the clock of the day before, which has passed midnight since
        m_nextexpiry -= 360.f;
    }
    if (clock < m_nextexpiry)
    {
        return;
    }
    while (!m_lines.empty())
    {
        auto& front = m_lines.front();
        if (front.end - clock > half_day)
        {
            front.start -= 360.f;
            front.end -= 360.f;
        }
        if (clock <= front.end)
        {
            break;
        }
        m_lines.pop_front();
    }
    m_nextexpiry = m_lines.empty() ? 360.f : m_lines.front().end;
}
