// A railway line written as scenery text for the tests of the AI drivers, read through the real readers: plain rail
// tracks one after another along +z from the origin (with speed limits, closed ones too), switches with a spur off
// their second branch, road pieces with a crossing, memory cells beside the line read by getvalues events in the
// tracks' lists ("SetVelocity" signals, "PassengerStopPoint:" stops, any text), and vehicles. Built piece by piece, it
// can be generated to any length.
//
//     line_scenery line;
//     line.track("a", 500).signal("s1", 20, "SetVelocity", 0, 0).track("b", 300, 60);
//     scenery_text::read(line.text() + line.vehicle("loco", "series", "a", 200));
#pragma once

#include <string>
#include <vector>

#include "tests/events/event_directive.h"
#include "tests/events/memcell_kind.h"
#include "tests/support/scenery_text.h"
#include "tests/support/vehicle_entry.h"
#include "tests/track/track_kind.h"

class line_scenery
{
public:
    // A plain rail track of the length continuing the line; velocity -1 is no limit.
    line_scenery& track(std::string const& Name, double Length, double Velocity = -1.0, bool Closed = false)
    {
        m_pieces.push_back({Name, "normal", m_end, Length, Velocity, Closed ? 128 : 0, {}});
        m_end += Length;
        return *this;
    }
    // A switch of 30 m continuing the line on its first branch; its second branch leads 2 m aside onto the track
    // Name + "_spur" of the length.
    line_scenery& points(std::string const& Name, double SpurLength = 200.0)
    {
        m_pieces.push_back({Name, "switch", m_end, 30.0, -1.0, 0, {}});
        m_spurs.push_back({Name + "_spur", m_end + 30.0, SpurLength});
        m_end += 30.0;
        return *this;
    }
    // A memory cell 2 m beside the line, At metres into the last track, with the text and values, and the getvalues
    // event Name that reads it in the list of that track for vehicles running towards its end point ("event2"), or
    // towards its start point.
    line_scenery& signal(std::string const& Name, double At, std::string const& Text, double Value1, double Value2,
                         bool Forward = true)
    {
        auto& piece = m_pieces.back();
        m_cells += "node -1 0 " + Name + "_cell memcell 2 0 " + number(piece.start + At) + " " + Text + " " +
                   number(Value1) + " " + number(Value2) + " none endmemcell\n";
        m_events += "event " + Name + " getvalues 0 " + Name + "_cell endevent\n";
        piece.properties += (Forward ? " event2 " : " event1 ") + Name;
        return *this;
    }
    // Metres from the origin to the end of the line.
    double end() const { return m_end; }

    std::string text() const
    {
        std::string text = m_cells;
        for (auto const& piece : m_pieces)
        {
            text += piece_text(piece);
        }
        for (auto const& spur : m_spurs)
        {
            text += "node -1 0 " + spur.name + " track normal " + number(spur.length) + " " + head_rest(0) + " 2 0 " +
                    number(spur.start) + " 0  0 0 0  0 0 0  4 0 " + number(spur.start + spur.length) +
                    " 0 0 endtrack\n";
        }
        return text + m_events;
    }

    // A vehicle of the type from the folder "test" with its head Offset metres into the track, driven by Driver ("1"
    // a train's driver, "0" none). (The entry's own offset counts back from the track's start; -1 there would mean
    // a reversed vehicle, so an Offset of 1 is not one to use.)
    static std::string vehicle(std::string const& Name, std::string const& Type, std::string const& Track,
                               double Offset, std::string const& Driver = "1")
    {
        return "node -1 0 " + Name + " dynamic test none " + Type + " " + Track + " " + number(-Offset) + " " + Driver +
               " 0 0 enddynamic\n";
    }

    // A rail track between two points, as the rings of the tests are made.
    static std::string piece(std::string const& Name, double X1, double Z1, double X2, double Z2,
                             std::string const& Properties = "")
    {
        return "node -1 0 " + Name + " track normal 10 " + head_rest(0) + " " + number(X1) + " 0 " + number(Z1) +
               " 0  0 0 0  0 0 0  " + number(X2) + " 0 " + number(Z2) + " 0 0 " + Properties + " endtrack\n";
    }
    // A road piece between two points.
    static std::string road(std::string const& Name, double X1, double Z1, double X2, double Z2,
                            std::string const& Properties = "")
    {
        return "node -1 0 " + Name + " track road 10 7 0.4 -1 20 0 flat vis road.dds 4 none 0.2 0.5 1.1 " +
               number(X1) + " 0 " + number(Z1) + " 0  0 0 0  0 0 0  " + number(X2) + " 0 " + number(Z2) + " 0 0 " +
               Properties + " endtrack\n";
    }
    // A road crossing: a piece along z from (0, 0, Z) for 20 m and one across it along x at its middle.
    static std::string crossing(std::string const& Name, double Z)
    {
        return "node -1 0 " + Name + " track cross 20 7 0.4 -1 20 0 flat unvis 0 0 " + number(Z) +
               " 0  0 0 0  0 0 0  0 0 " + number(Z + 20.0) + " 0 0 -10 0 " + number(Z + 10.0) +
               " 0  0 0 0  0 0 0  10 0 " + number(Z + 10.0) + " 0 0 endtrack\n";
    }

    static std::string number(double Value)
    {
        std::string text = std::to_string(Value);
        return text;
    }

private:
    struct track_piece
    {
        std::string name;
        std::string type;
        double start;
        double length;
        double velocity;
        int damage;
        std::string properties;
    };
    struct spur_piece
    {
        std::string name;
        double start;
        double length;
    };

    // The head after the type word and its number: gauge, friction, sound distance, quality, damage, surroundings
    // and the look.
    static std::string head_rest(int Damage)
    {
        return "1.435 0.15 -1 20 " + std::to_string(Damage) + " flat vis rail.dds 4 none 0.2 0.5 1.1";
    }

    static std::string piece_text(track_piece const& Piece)
    {
        std::string const z1 = number(Piece.start);
        std::string const z2 = number(Piece.start + Piece.length);
        std::string text = "node -1 0 " + Piece.name + " track " + Piece.type + " " + number(Piece.length) + " " +
                           head_rest(Piece.damage) + " ";
        if (Piece.type == "switch")
        {
            text += "0 0 " + z1 + " 0  0 0 0  0 0 0  0 0 " + z2 + " 0 0  " + "0 0 " + z1 + " 0  0 0 10  0 0 -10  2 0 " +
                    z2 + " 0 300";
        }
        else
        {
            text += "0 0 " + z1 + " 0  0 0 0  0 0 0  0 0 " + z2 + " 0 0";
        }
        if (Piece.velocity != -1.0)
        {
            text += " velocity " + number(Piece.velocity);
        }
        return text + Piece.properties + " endtrack\n";
    }

    double m_end{0.0};
    std::vector<track_piece> m_pieces;
    std::vector<spur_piece> m_spurs;
    std::string m_cells;
    std::string m_events;
};
