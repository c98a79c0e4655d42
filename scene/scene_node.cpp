#include "scene/scene_node.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "core/utilities.h"

namespace scene
{

namespace
{

constexpr double no_upper_limit = std::numeric_limits<double>::max();

// A range squared; a square past the largest double (the default upper range among them) stays "no limit" rather
// than becoming infinity, which would export as a word the reader cannot read back.
double squared_range(double Range)
{
    double const squared = Range * Range;
    return std::isinf(squared) ? no_upper_limit : squared;
}

} // namespace

double node_data::squared_range_min() const
{
    return squared_range(range_min);
}

double node_data::squared_range_max() const
{
    return range_max >= 0.0 ? squared_range(range_max) : no_upper_limit;
}

basic_node::basic_node(node_data const& Nodedata)
    : range_squared_min(Nodedata.squared_range_min()), range_squared_max(Nodedata.squared_range_max()),
      m_name(Nodedata.name)
{
}

float basic_node::radius()
{
    if (area.radius == -1.f)
    {
        area.radius = compute_radius();
    }
    return area.radius;
}

float basic_node::compute_radius()
{
    return 0.f;
}

void basic_node::export_as_text(std::ostream& Output) const
{
    Output << "node ";
    if (range_squared_max == no_upper_limit)
    {
        Output << -1;
    }
    else
    {
        Output << to_string_shortest(std::sqrt(range_squared_max));
    }
    Output << ' ' << to_string_shortest(std::sqrt(range_squared_min)) << ' ' << (m_name.empty() ? std::string("none") : m_name) << ' ';
    export_text(Output);
}

std::string basic_node::export_as_text_string() const
{
    std::ostringstream text;
    export_as_text(text);
    return text.str();
}

} // namespace scene
