#pragma once

// The written lines of spoken sounds (radio messages, announcements), each shown from its start to its end on the
// simulation's day clock (Global.day_angle: degrees, one degree 240 seconds). Lines come from the transcript text of
// a sound when one of its pieces starts to be heard, and from code that posts a line directly. The driving mode
// expires old lines once a frame; the transcript panel shows every line whose start has been reached.
//
// Main thread only.

#include <deque>
#include <string>

struct transcript_line
{
    float start{0.f}; // day clock, degrees
    float end{0.f};   // day clock, degrees
    std::string text; // with every '|' turned into a blank
};

class sound_transcripts
{
public:
    // A line shown from Start to End seconds from now; nothing when the two are equal.
    void add(std::string const& Text, float Start, float End);
    // The lines of a sound's transcript text. An entry is two numbers in square brackets and the text that follows
    // them: shown from the first number in tenths of a second after now, until the second number times 0.12
    // seconds. Text without such numbers shows from now for 0.12 seconds per character.
    void add_text(std::string const& Text);
    // Drops the lines at the front whose end has passed, across midnight too.
    void update();

    std::deque<transcript_line> const& lines() const { return m_lines; }

private:
    std::deque<transcript_line> m_lines; // in order of addition; expired from the front
    float m_nextexpiry{360.f};           // end of the front line; 360 while there is none
};

namespace audio
{

extern sound_transcripts Transcripts;

} // namespace audio
