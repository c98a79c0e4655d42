#pragma once

// Replaceable skins and the destination sign.

struct skin_fields
{
};
