#pragma once

// The sections of the appearance file after its models, for the file's reader: "sounds:", "locations:" and
// "internaldata:", and the work done once the file has been read.

#include <string>

class cParser;
class TDynamicObject;

namespace appearance
{

// Token separators of the appearance file.
inline constexpr char const* delimiters = "\n\r\t ;";

// Each reads its section from the token after its key: "sounds:" to "endsounds", "locations:" to "endlocations",
// "internaldata:" to the end of the file.
void read_sounds(TDynamicObject& Vehicle, cParser& Parser);
void read_locations(TDynamicObject& Vehicle, cParser& Parser);
void read_internal_data(TDynamicObject& Vehicle, cParser& Parser);

// After the last token: the missing-animations message, the sign's background, the rail vehicle's default sounds,
// the models' set-up and the sounds' places on the vehicle. File is the appearance file's path, for messages.
void finish(TDynamicObject& Vehicle, std::string const& File);

} // namespace appearance

// The next token as a float; the fallback at the end of the input.
float read_float_token(cParser& Parser, bool ToLower, char const* Break, float Fallback = 0.f);
