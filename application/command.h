/*
 * Holds the command catalogue as a compile-time array, together with the ways to get from a name
 * to a position in it. Code that knows its command while compiling asks command_named, where a
 * wrong name stops the build. Text that arrives at run time goes through binding_command or
 * command_name_map, and there an unknown name is a result the caller has to handle. is_command is
 * the range test to make before a number indexes the table. Recipient and type are data for the
 * code that delivers commands; nothing here posts or executes one.
 */
#pragma once

// The catalogue of user commands. Every user action that changes the simulation or the view travels as one of these
// commands: its number is its position in `command_table`, and the table tells who carries it out and whether it is
// held from press to release. The table is fixed at compile time; nothing adds, removes or changes a command.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>

// Position of a command in `command_table`, 0 to 354; -1 is no command.
using command_id = std::int32_t;

// Who executes a command. A recipient address is the kind or'ed with a 16-bit index.
enum class command_recipient_kind : std::uint32_t
{
    // The three kinds are separate bits above the low 16, so or'ing in an index of 0 to 0xFFFF
    // leaves both parts readable: cab 5 gives 0x10000 | 5 = 0x10005, from which the mask 0xFFFF
    // returns 5 and the remaining bits return the kind. An index of 0x10000 or more would spill
    // into the kind bits; here 0x10000 | 0x10000 is 0x10000 again, the address of cab 0. The enum
    // is scoped, so both the or and the mask need a cast to std::uint32_t first.
    vehicle = 0x10000,   // the cab of a train; the index is the cab's network id
    // With index 0 the whole address is the bare value 0x40000. The rows of this kind form one
    // unbroken run, 133 "viewturn" to 143 "movedown", but their neighbours 132 and 144 go to a
    // vehicle. Take the kind from the row and not from a range of numbers, so that a camera
    // command added at the end of the table is still delivered to the camera.
    camera = 0x40000,    // the view camera; index 0
    // Carried by rows 325 to 331 and 335 to 352. Rows 332 to 334 between them go to a vehicle, so
    // a test such as "325 and above" would send "vehiclemoveforwards" to the wrong recipient, as
    // it would the last two rows, 353 and 354. The name is no guide either: "trainsetmove" and
    // "resetconsist" are addressed to the simulation, while "vehicleboost" is addressed to a cab.
    simulation = 0x80000 // the simulation; index 0
};

// Chosen row by row in the table; it does not follow from the name. "independentbrakeincrease" is
// held, while "independentbrakeincreasefast" in the next row and "manualbrakeincrease" further
// down are impulses. The value 0 is impulse, so a value-initialised command_info gets that type
// without anyone having chosen it.
enum class command_type : std::uint32_t
{
    // One post is one delivery, however long the key stays down, and two posts are two deliveries.
    // An effect that should go on while a key is pressed therefore has to be posted repeatedly by
    // its sender, or its row has to be made held.
    impulse = 0, // delivered exactly as posted
    // Four rows have this type: 14 and 16 for the independent brake, 23 and 24 for the train
    // brake. The repeats follow simulation steps and not the keyboard's repeat rate, so how often
    // the command arrives depends on how many steps lie between press and release. Turning an
    // impulse row into a held one changes how often its handler runs: a handler written for one
    // call per press would then be called after each step until the release.
    held = 1     // tracked from press to release and repeated after every simulation step in between
};

// One row of the catalogue. It is a plain aggregate, so a row can be written in braces and built
// in a constant expression. The braces fill the members by position, which makes the member order
// the column order of the table: moving a member means rewriting the rows. Swapping only the two
// enums in a row does not compile, because scoped enums do not convert into each other. A row does
// not hold its own number, so code that copies a row and still needs the number must keep both.
struct command_info
{
    // A view of a string literal, which lives as long as the program, so copies of a row and of
    // this view stay valid. Names must be unique: command_named returns the first match and the
    // maps keep the first entry, so a second row of the same name could be reached by number only.
    // Renaming a word affects binding files that use it, calls of command_named, and the exclusion
    // and alias lists in command.cpp. Those lists match by this word, and a stale entry there
    // stops applying without any error.
    std::string_view name; // the word used in binding files and shown to the user
    // Just the kind; the index half of the address is not known to the table and has to be added
    // for each post. For row 256, "batterytoggle", the address is complete once a cab's network id
    // is or'ed in. For row 337, "pausetoggle", the index is 0, so the kind's value 0x80000 is
    // already the whole address.
    command_recipient_kind recipient;
    // Belongs to the command and not to the key or device that triggers it, so one command cannot
    // be held from one key and an impulse from another. Check the number with is_command before
    // reading this through command_table[command]: the array's operator[] is not required to check
    // its index, and the -1 of a failed lookup would point outside the table.
    command_type type;
};

// Written out, not deduced, so it has to change together with the rows: the last position plus
// one, 354 + 1 = 355. More rows than this do not compile. Fewer rows do compile, and the places
// left over are value-initialised: an empty name, a recipient of 0, which is none of the three
// kinds, and the type impulse. Such fillers would count as commands for is_command and would put
// an empty name into both maps, since the loops run over the full size of the array.
inline constexpr std::size_t command_count = 355;

// clang-format off
inline constexpr std::array<command_info, command_count> command_table = []
{
    using enum command_recipient_kind;
    using enum command_type;
    // The outer braces are those of std::array, the inner ones those of the array inside it. The
    // surrounding lambda gives the two using-declarations a scope, so short words such as "camera"
    // and "held" do not become global names wherever this header is included. The table is a
    // compile-time constant and therefore ready before any dynamic initialiser runs, which the
    // building of command_name_map relies on. New rows belong at the end: one inserted after row
    // 13 would turn command 14 into 15 and shift each later number, so that a number kept
    // elsewhere would mean another command.
    return std::array<command_info, command_count>{{
        {"aidriverenable",                        vehicle,    impulse}, // 0
        {"aidriverdisable",                       vehicle,    impulse}, // 1
        {"jointcontrollerset",                    vehicle,    impulse}, // 2
        {"mastercontrollerincrease",              vehicle,    impulse}, // 3
        {"mastercontrollerincreasefast",          vehicle,    impulse}, // 4
        {"mastercontrollerdecrease",              vehicle,    impulse}, // 5
        {"mastercontrollerdecreasefast",          vehicle,    impulse}, // 6
        {"mastercontrollerset",                   vehicle,    impulse}, // 7
        {"secondcontrollerincrease",              vehicle,    impulse}, // 8
        {"secondcontrollerincreasefast",          vehicle,    impulse}, // 9
        {"secondcontrollerdecrease",              vehicle,    impulse}, // 10
        {"secondcontrollerdecreasefast",          vehicle,    impulse}, // 11
        {"secondcontrollerset",                   vehicle,    impulse}, // 12
        {"mucurrentindicatorothersourceactivate", vehicle,    impulse}, // 13
        {"independentbrakeincrease",              vehicle,    held},   // 14
        {"independentbrakeincreasefast",          vehicle,    impulse}, // 15
        {"independentbrakedecrease",              vehicle,    held},   // 16
        {"independentbrakedecreasefast",          vehicle,    impulse}, // 17
        {"independentbrakeset",                   vehicle,    impulse}, // 18
        {"independentbrakebailoff",               vehicle,    impulse}, // 19
        {"universalbrakebutton1",                 vehicle,    impulse}, // 20
        {"universalbrakebutton2",                 vehicle,    impulse}, // 21
        {"universalbrakebutton3",                 vehicle,    impulse}, // 22
        {"trainbrakeincrease",                    vehicle,    held},   // 23
        {"trainbrakedecrease",                    vehicle,    held},   // 24
        {"trainbrakeset",                         vehicle,    impulse}, // 25
        {"trainbrakecharging",                    vehicle,    impulse}, // 26
        {"trainbrakerelease",                     vehicle,    impulse}, // 27
        {"trainbrakefirstservice",                vehicle,    impulse}, // 28
        {"trainbrakeservice",                     vehicle,    impulse}, // 29
        {"trainbrakefullservice",                 vehicle,    impulse}, // 30
        {"trainbrakehandleoff",                   vehicle,    impulse}, // 31
        {"trainbrakeemergency",                   vehicle,    impulse}, // 32
        {"trainbrakebasepressureincrease",        vehicle,    impulse}, // 33
        {"trainbrakebasepressuredecrease",        vehicle,    impulse}, // 34
        {"trainbrakebasepressurereset",           vehicle,    impulse}, // 35
        {"trainbrakeoperationtoggle",             vehicle,    impulse}, // 36
        {"manualbrakeincrease",                   vehicle,    impulse}, // 37
        {"manualbrakedecrease",                   vehicle,    impulse}, // 38
        {"alarmchaintoggle",                      vehicle,    impulse}, // 39
        {"alarmchainenable",                      vehicle,    impulse}, // 40
        {"alarmchaindisable",                     vehicle,    impulse}, // 41
        {"wheelspinbrakeactivate",                vehicle,    impulse}, // 42
        {"sandboxactivate",                       vehicle,    impulse}, // 43
        {"autosandboxtoggle",                     vehicle,    impulse}, // 44
        {"autosandboxactivate",                   vehicle,    impulse}, // 45
        {"autosandboxdeactivate",                 vehicle,    impulse}, // 46
        {"reverserincrease",                      vehicle,    impulse}, // 47
        {"reverserdecrease",                      vehicle,    impulse}, // 48
        {"reverserforwardhigh",                   vehicle,    impulse}, // 49
        {"reverserforward",                       vehicle,    impulse}, // 50
        {"reverserneutral",                       vehicle,    impulse}, // 51
        {"reverserbackward",                      vehicle,    impulse}, // 52
        {"waterpumpbreakertoggle",                vehicle,    impulse}, // 53
        {"waterpumpbreakerclose",                 vehicle,    impulse}, // 54
        {"waterpumpbreakeropen",                  vehicle,    impulse}, // 55
        {"waterpumptoggle",                       vehicle,    impulse}, // 56
        {"waterpumpenable",                       vehicle,    impulse}, // 57
        {"waterpumpdisable",                      vehicle,    impulse}, // 58
        {"waterheaterbreakertoggle",              vehicle,    impulse}, // 59
        {"waterheaterbreakerclose",               vehicle,    impulse}, // 60
        {"waterheaterbreakeropen",                vehicle,    impulse}, // 61
        {"waterheatertoggle",                     vehicle,    impulse}, // 62
        {"waterheaterenable",                     vehicle,    impulse}, // 63
        {"waterheaterdisable",                    vehicle,    impulse}, // 64
        {"watercircuitslinktoggle",               vehicle,    impulse}, // 65
        {"watercircuitslinkenable",               vehicle,    impulse}, // 66
        {"watercircuitslinkdisable",              vehicle,    impulse}, // 67
        {"fuelpumptoggle",                        vehicle,    impulse}, // 68
        {"fuelpumpenable",                        vehicle,    impulse}, // 69
        {"fuelpumpdisable",                       vehicle,    impulse}, // 70
        {"oilpumptoggle",                         vehicle,    impulse}, // 71
        {"oilpumpenable",                         vehicle,    impulse}, // 72
        {"oilpumpdisable",                        vehicle,    impulse}, // 73
        {"linebreakertoggle",                     vehicle,    impulse}, // 74
        {"linebreakeropen",                       vehicle,    impulse}, // 75
        {"linebreakerclose",                      vehicle,    impulse}, // 76
        {"convertertoggle",                       vehicle,    impulse}, // 77
        {"converterenable",                       vehicle,    impulse}, // 78
        {"converterdisable",                      vehicle,    impulse}, // 79
        {"convertertogglelocal",                  vehicle,    impulse}, // 80
        {"converteroverloadrelayreset",           vehicle,    impulse}, // 81
        {"compressortoggle",                      vehicle,    impulse}, // 82
        {"compressorenable",                      vehicle,    impulse}, // 83
        {"compressordisable",                     vehicle,    impulse}, // 84
        {"compressortogglelocal",                 vehicle,    impulse}, // 85
        {"compressorpresetactivatenext",          vehicle,    impulse}, // 86
        {"compressorpresetactivateprevious",      vehicle,    impulse}, // 87
        {"compressorpresetactivatedefault",       vehicle,    impulse}, // 88
        {"motoroverloadrelaythresholdtoggle",     vehicle,    impulse}, // 89
        {"motoroverloadrelaythresholdsetlow",     vehicle,    impulse}, // 90
        {"motoroverloadrelaythresholdsethigh",    vehicle,    impulse}, // 91
        {"motoroverloadrelayreset",               vehicle,    impulse}, // 92
        {"universalrelayreset1",                  vehicle,    impulse}, // 93
        {"universalrelayreset2",                  vehicle,    impulse}, // 94
        {"universalrelayreset3",                  vehicle,    impulse}, // 95
        {"notchingrelaytoggle",                   vehicle,    impulse}, // 96
        {"epbrakecontroltoggle",                  vehicle,    impulse}, // 97
        {"epbrakecontrolenable",                  vehicle,    impulse}, // 98
        {"epbrakecontroldisable",                 vehicle,    impulse}, // 99
        {"trainbrakeoperationmodeincrease",       vehicle,    impulse}, // 100
        {"trainbrakeoperationmodedecrease",       vehicle,    impulse}, // 101
        {"brakeactingspeedincrease",              vehicle,    impulse}, // 102
        {"brakeactingspeeddecrease",              vehicle,    impulse}, // 103
        {"brakeactingspeedsetcargo",              vehicle,    impulse}, // 104
        {"brakeactingspeedsetpassenger",          vehicle,    impulse}, // 105
        {"brakeactingspeedsetrapid",              vehicle,    impulse}, // 106
        {"brakeloadcompensationincrease",         vehicle,    impulse}, // 107
        {"brakeloadcompensationdecrease",         vehicle,    impulse}, // 108
        {"mubrakingindicatortoggle",              vehicle,    impulse}, // 109
        {"alerteracknowledge",                    vehicle,    impulse}, // 110
        {"cabsignalacknowledge",                  vehicle,    impulse}, // 111
        {"hornlowactivate",                       vehicle,    impulse}, // 112
        {"hornhighactivate",                      vehicle,    impulse}, // 113
        {"whistleactivate",                       vehicle,    impulse}, // 114
        {"radiotoggle",                           vehicle,    impulse}, // 115
        {"radioenable",                           vehicle,    impulse}, // 116
        {"radiodisable",                          vehicle,    impulse}, // 117
        {"radiochannelincrease",                  vehicle,    impulse}, // 118
        {"radiochanneldecrease",                  vehicle,    impulse}, // 119
        {"radiochannelset",                       vehicle,    impulse}, // 120
        {"radiostopsend",                         vehicle,    impulse}, // 121
        {"radiostopenable",                       vehicle,    impulse}, // 122
        {"radiostopdisable",                      vehicle,    impulse}, // 123
        {"radiostoptest",                         vehicle,    impulse}, // 124
        {"radiocall3send",                        vehicle,    impulse}, // 125
        {"radiovolumeincrease",                   vehicle,    impulse}, // 126
        {"radiovolumedecrease",                   vehicle,    impulse}, // 127
        {"radiovolumeset",                        vehicle,    impulse}, // 128
        {"cabchangeforward",                      vehicle,    impulse}, // 129
        {"cabchangebackward",                     vehicle,    impulse}, // 130
        {"modernlightdimmerdecrease",             vehicle,    impulse}, // 131
        {"modernlightdimmerincrease",             vehicle,    impulse}, // 132
        {"viewturn",                              camera,     impulse}, // 133
        {"movehorizontal",                        camera,     impulse}, // 134
        {"movehorizontalfast",                    camera,     impulse}, // 135
        {"movevertical",                          camera,     impulse}, // 136
        {"moveverticalfast",                      camera,     impulse}, // 137
        {"moveleft",                              camera,     impulse}, // 138
        {"moveright",                             camera,     impulse}, // 139
        {"moveforward",                           camera,     impulse}, // 140
        {"moveback",                              camera,     impulse}, // 141
        {"moveup",                                camera,     impulse}, // 142
        {"movedown",                              camera,     impulse}, // 143
        {"nearestcarcouplingincrease",            vehicle,    impulse}, // 144
        {"nearestcarcouplingdisconnect",          vehicle,    impulse}, // 145
        {"nearestcarcoupleradapterattach",        vehicle,    impulse}, // 146
        {"nearestcarcoupleradapterremove",        vehicle,    impulse}, // 147
        {"occupiedcarcouplingdisconnect",         vehicle,    impulse}, // 148
        {"occupiedcarcouplingdisconnectback",     vehicle,    impulse}, // 149
        {"doortoggleleft",                        vehicle,    impulse}, // 150
        {"doortoggleright",                       vehicle,    impulse}, // 151
        {"doorpermitleft",                        vehicle,    impulse}, // 152
        {"doorpermitright",                       vehicle,    impulse}, // 153
        {"doorpermitpresetactivatenext",          vehicle,    impulse}, // 154
        {"doorpermitpresetactivateprevious",      vehicle,    impulse}, // 155
        {"dooropenleft",                          vehicle,    impulse}, // 156
        {"dooropenright",                         vehicle,    impulse}, // 157
        {"dooropenall",                           vehicle,    impulse}, // 158
        {"doorcloseleft",                         vehicle,    impulse}, // 159
        {"doorcloseright",                        vehicle,    impulse}, // 160
        {"doorcloseall",                          vehicle,    impulse}, // 161
        {"doorsteptoggle",                        vehicle,    impulse}, // 162
        {"doormodetoggle",                        vehicle,    impulse}, // 163
        {"mirrorstoggle",                         vehicle,    impulse}, // 164
        {"departureannounce",                     vehicle,    impulse}, // 165
        {"doorlocktoggle",                        vehicle,    impulse}, // 166
        {"pantographcompressorvalvetoggle",       vehicle,    impulse}, // 167
        {"pantographcompressorvalveenable",       vehicle,    impulse}, // 168
        {"pantographcompressorvalvedisable",      vehicle,    impulse}, // 169
        {"pantographcompressoractivate",          vehicle,    impulse}, // 170
        {"pantographtogglefront",                 vehicle,    impulse}, // 171
        {"pantographtogglerear",                  vehicle,    impulse}, // 172
        {"pantographraisefront",                  vehicle,    impulse}, // 173
        {"pantographraiserear",                   vehicle,    impulse}, // 174
        {"pantographlowerfront",                  vehicle,    impulse}, // 175
        {"pantographlowerrear",                   vehicle,    impulse}, // 176
        {"pantographlowerall",                    vehicle,    impulse}, // 177
        {"pantographselectnext",                  vehicle,    impulse}, // 178
        {"pantographselectprevious",              vehicle,    impulse}, // 179
        {"pantographtoggleselected",              vehicle,    impulse}, // 180
        {"pantographraiseselected",               vehicle,    impulse}, // 181
        {"pantographlowerselected",               vehicle,    impulse}, // 182
        {"pantographvalvesupdate",                vehicle,    impulse}, // 183
        {"pantographvalvesoff",                   vehicle,    impulse}, // 184
        {"heatingtoggle",                         vehicle,    impulse}, // 185
        {"heatingenable",                         vehicle,    impulse}, // 186
        {"heatingdisable",                        vehicle,    impulse}, // 187
        {"lightspresetactivatenext",              vehicle,    impulse}, // 188
        {"lightspresetactivateprevious",          vehicle,    impulse}, // 189
        {"headlighttoggleleft",                   vehicle,    impulse}, // 190
        {"headlightenableleft",                   vehicle,    impulse}, // 191
        {"headlightdisableleft",                  vehicle,    impulse}, // 192
        {"headlighttoggleright",                  vehicle,    impulse}, // 193
        {"headlightenableright",                  vehicle,    impulse}, // 194
        {"headlightdisableright",                 vehicle,    impulse}, // 195
        {"headlighttoggleupper",                  vehicle,    impulse}, // 196
        {"headlightenableupper",                  vehicle,    impulse}, // 197
        {"headlightdisableupper",                 vehicle,    impulse}, // 198
        {"redmarkertoggleleft",                   vehicle,    impulse}, // 199
        {"redmarkerenableleft",                   vehicle,    impulse}, // 200
        {"redmarkerdisableleft",                  vehicle,    impulse}, // 201
        {"redmarkertoggleright",                  vehicle,    impulse}, // 202
        {"redmarkerenableright",                  vehicle,    impulse}, // 203
        {"redmarkerdisableright",                 vehicle,    impulse}, // 204
        {"headlighttogglerearleft",               vehicle,    impulse}, // 205
        {"headlightenablerearleft",               vehicle,    impulse}, // 206
        {"headlightdisablerearleft",              vehicle,    impulse}, // 207
        {"headlighttogglerearright",              vehicle,    impulse}, // 208
        {"headlightenablerearright",              vehicle,    impulse}, // 209
        {"headlightdisablerearright",             vehicle,    impulse}, // 210
        {"headlighttogglerearupper",              vehicle,    impulse}, // 211
        {"headlightenablerearupper",              vehicle,    impulse}, // 212
        {"headlightdisablerearupper",             vehicle,    impulse}, // 213
        {"redmarkertogglerearleft",               vehicle,    impulse}, // 214
        {"redmarkerenablerearleft",               vehicle,    impulse}, // 215
        {"redmarkerdisablerearleft",              vehicle,    impulse}, // 216
        {"redmarkertogglerearright",              vehicle,    impulse}, // 217
        {"redmarkerenablerearright",              vehicle,    impulse}, // 218
        {"redmarkerdisablerearright",             vehicle,    impulse}, // 219
        {"redmarkerstoggle",                      vehicle,    impulse}, // 220
        {"endsignalstoggle",                      vehicle,    impulse}, // 221
        {"headlightsdimtoggle",                   vehicle,    impulse}, // 222
        {"headlightsdimenable",                   vehicle,    impulse}, // 223
        {"headlightsdimdisable",                  vehicle,    impulse}, // 224
        {"motorconnectorsopen",                   vehicle,    impulse}, // 225
        {"motorconnectorsclose",                  vehicle,    impulse}, // 226
        {"motordisconnect",                       vehicle,    impulse}, // 227
        {"interiorlighttoggle",                   vehicle,    impulse}, // 228
        {"interiorlightenable",                   vehicle,    impulse}, // 229
        {"interiorlightdisable",                  vehicle,    impulse}, // 230
        {"interiorlightdimtoggle",                vehicle,    impulse}, // 231
        {"interiorlightdimenable",                vehicle,    impulse}, // 232
        {"interiorlightdimdisable",               vehicle,    impulse}, // 233
        {"compartmentlightstoggle",               vehicle,    impulse}, // 234
        {"compartmentlightsenable",               vehicle,    impulse}, // 235
        {"compartmentlightsdisable",              vehicle,    impulse}, // 236
        {"instrumentlighttoggle",                 vehicle,    impulse}, // 237
        {"instrumentlightenable",                 vehicle,    impulse}, // 238
        {"instrumentlightdisable",                vehicle,    impulse}, // 239
        {"dashboardlighttoggle",                  vehicle,    impulse}, // 240
        {"dashboardlightenable",                  vehicle,    impulse}, // 241
        {"dashboardlightdisable",                 vehicle,    impulse}, // 242
        {"timetablelighttoggle",                  vehicle,    impulse}, // 243
        {"timetablelightenable",                  vehicle,    impulse}, // 244
        {"timetablelightdisable",                 vehicle,    impulse}, // 245
        {"generictoggle0",                        vehicle,    impulse}, // 246
        {"generictoggle1",                        vehicle,    impulse}, // 247
        {"generictoggle2",                        vehicle,    impulse}, // 248
        {"generictoggle3",                        vehicle,    impulse}, // 249
        {"generictoggle4",                        vehicle,    impulse}, // 250
        {"generictoggle5",                        vehicle,    impulse}, // 251
        {"generictoggle6",                        vehicle,    impulse}, // 252
        {"generictoggle7",                        vehicle,    impulse}, // 253
        {"generictoggle8",                        vehicle,    impulse}, // 254
        {"generictoggle9",                        vehicle,    impulse}, // 255
        {"batterytoggle",                         vehicle,    impulse}, // 256
        {"batteryenable",                         vehicle,    impulse}, // 257
        {"batterydisable",                        vehicle,    impulse}, // 258
        {"cabactivationtoggle",                   vehicle,    impulse}, // 259
        {"cabactivationenable",                   vehicle,    impulse}, // 260
        {"cabactivationdisable",                  vehicle,    impulse}, // 261
        {"motorblowerstogglefront",               vehicle,    impulse}, // 262
        {"motorblowerstogglerear",                vehicle,    impulse}, // 263
        {"motorblowersdisableall",                vehicle,    impulse}, // 264
        {"coolingfanstoggle",                     vehicle,    impulse}, // 265
        {"tempomattoggle",                        vehicle,    impulse}, // 266
        {"springbraketoggle",                     vehicle,    impulse}, // 267
        {"springbrakeenable",                     vehicle,    impulse}, // 268
        {"springbrakedisable",                    vehicle,    impulse}, // 269
        {"springbrakeshutofftoggle",              vehicle,    impulse}, // 270
        {"springbrakeshutoffenable",              vehicle,    impulse}, // 271
        {"springbrakeshutoffdisable",             vehicle,    impulse}, // 272
        {"springbrakerelease",                    vehicle,    impulse}, // 273
        {"distancecounteractivate",               vehicle,    impulse}, // 274
        {"speedcontrolincrease",                  vehicle,    impulse}, // 275
        {"speedcontroldecrease",                  vehicle,    impulse}, // 276
        {"speedcontrolpowerincrease",             vehicle,    impulse}, // 277
        {"speedcontrolpowerdecrease",             vehicle,    impulse}, // 278
        {"speedcontrolbutton0",                   vehicle,    impulse}, // 279
        {"speedcontrolbutton1",                   vehicle,    impulse}, // 280
        {"speedcontrolbutton2",                   vehicle,    impulse}, // 281
        {"speedcontrolbutton3",                   vehicle,    impulse}, // 282
        {"speedcontrolbutton4",                   vehicle,    impulse}, // 283
        {"speedcontrolbutton5",                   vehicle,    impulse}, // 284
        {"speedcontrolbutton6",                   vehicle,    impulse}, // 285
        {"speedcontrolbutton7",                   vehicle,    impulse}, // 286
        {"speedcontrolbutton8",                   vehicle,    impulse}, // 287
        {"speedcontrolbutton9",                   vehicle,    impulse}, // 288
        {"inverterenable1",                       vehicle,    impulse}, // 289
        {"inverterenable2",                       vehicle,    impulse}, // 290
        {"inverterenable3",                       vehicle,    impulse}, // 291
        {"inverterenable4",                       vehicle,    impulse}, // 292
        {"inverterenable5",                       vehicle,    impulse}, // 293
        {"inverterenable6",                       vehicle,    impulse}, // 294
        {"inverterenable7",                       vehicle,    impulse}, // 295
        {"inverterenable8",                       vehicle,    impulse}, // 296
        {"inverterenable9",                       vehicle,    impulse}, // 297
        {"inverterenable10",                      vehicle,    impulse}, // 298
        {"inverterenable11",                      vehicle,    impulse}, // 299
        {"inverterenable12",                      vehicle,    impulse}, // 300
        {"inverterdisable1",                      vehicle,    impulse}, // 301
        {"inverterdisable2",                      vehicle,    impulse}, // 302
        {"inverterdisable3",                      vehicle,    impulse}, // 303
        {"inverterdisable4",                      vehicle,    impulse}, // 304
        {"inverterdisable5",                      vehicle,    impulse}, // 305
        {"inverterdisable6",                      vehicle,    impulse}, // 306
        {"inverterdisable7",                      vehicle,    impulse}, // 307
        {"inverterdisable8",                      vehicle,    impulse}, // 308
        {"inverterdisable9",                      vehicle,    impulse}, // 309
        {"inverterdisable10",                     vehicle,    impulse}, // 310
        {"inverterdisable11",                     vehicle,    impulse}, // 311
        {"inverterdisable12",                     vehicle,    impulse}, // 312
        {"invertertoggle1",                       vehicle,    impulse}, // 313
        {"invertertoggle2",                       vehicle,    impulse}, // 314
        {"invertertoggle3",                       vehicle,    impulse}, // 315
        {"invertertoggle4",                       vehicle,    impulse}, // 316
        {"invertertoggle5",                       vehicle,    impulse}, // 317
        {"invertertoggle6",                       vehicle,    impulse}, // 318
        {"invertertoggle7",                       vehicle,    impulse}, // 319
        {"invertertoggle8",                       vehicle,    impulse}, // 320
        {"invertertoggle9",                       vehicle,    impulse}, // 321
        {"invertertoggle10",                      vehicle,    impulse}, // 322
        {"invertertoggle11",                      vehicle,    impulse}, // 323
        {"invertertoggle12",                      vehicle,    impulse}, // 324
        {"globalradiostop",                       simulation, impulse}, // 325
        {"timejump",                              simulation, impulse}, // 326
        {"timejumplarge",                         simulation, impulse}, // 327
        {"timejumpsmall",                         simulation, impulse}, // 328
        {"setdatetime",                           simulation, impulse}, // 329
        {"setweather",                            simulation, impulse}, // 330
        {"settemperature",                        simulation, impulse}, // 331
        {"vehiclemoveforwards",                   vehicle,    impulse}, // 332
        {"vehiclemovebackwards",                  vehicle,    impulse}, // 333
        {"vehicleboost",                          vehicle,    impulse}, // 334
        {"debugtoggle",                           simulation, impulse}, // 335
        {"focuspauseset",                         simulation, impulse}, // 336
        {"pausetoggle",                           simulation, impulse}, // 337
        {"entervehicle",                          simulation, impulse}, // 338
        {"resetconsist",                          simulation, impulse}, // 339
        {"fillcompressor",                        simulation, impulse}, // 340
        {"consistreleaser",                       simulation, impulse}, // 341
        {"queueevent",                            simulation, impulse}, // 342
        {"setlight",                              simulation, impulse}, // 343
        {"insertmodel",                           simulation, impulse}, // 344
        {"deletemodel",                           simulation, impulse}, // 345
        {"trainsetmove",                          simulation, impulse}, // 346
        {"consistteleport",                       simulation, impulse}, // 347
        {"pullalarmchain",                        simulation, impulse}, // 348
        {"sendaicommand",                         simulation, impulse}, // 349
        {"spawntrainset",                         simulation, impulse}, // 350
        {"destroytrainset",                       simulation, impulse}, // 351
        {"quitsimulation",                        simulation, impulse}, // 352
        {"wiperswitchincrease",                   vehicle,    impulse}, // 353
        {"wiperswitchdecrease",                   vehicle,    impulse}, // 354
    }};
}();
// clang-format on

// True for the numbers that name a command of the table.
constexpr bool is_command(command_id command)
{
    // 354 passes both tests, 355 fails the second and -1 fails the first, so the result of a
    // failed binding_command and the value of "none" in command_name_map are both refused. The
    // sign is tested before the cast, because std::size_t is unsigned and a negative number would
    // turn into a very large one. The upper bound is the table's own size and needs no change when
    // rows are added. A true result says that the number is in range; it says nothing about who
    // may receive the command.
    return command >= 0 && static_cast<std::size_t>(command) < command_table.size();
}

// The number of a command named in code, resolved while compiling: `command_named("quitsimulation")`. A name that
// is not in the table does not compile.
consteval command_id command_named(std::string_view name)
{
    // Scans from row 0 and compares the table's own names; for "quitsimulation" it passes rows 0
    // to 351 and stops at 352. The function is consteval, so the scan costs no time in the running
    // program, and the argument must itself be a constant; a name held in a run-time string goes
    // to binding_command. The differences of the script map do not apply here: "trainsetmove"
    // gives 346, "dynamicmove" matches no row, and "aidriverenable" gives 0.
    for (std::size_t i = 0; i < command_table.size(); ++i)
    {
        // Equality of string views covers the length as well as the characters, so a name that
        // merely begins like another does not match: "timejump" stops at row 326, and
        // "timejumplarge" passes that row and stops at 327. Rows with a common beginning can
        // therefore stand in any order. Upper and lower case count as different.
        if (command_table[i].name == name)
        {
            // The cast goes from the unsigned loop index to the signed 32-bit command_id, where
            // positions up to 354 fit with ample room. The result is a constant, so it can also
            // serve as a case label or an array bound. It follows its row when the table is
            // reordered and the code is rebuilt, which a number typed into the code would not do.
            return static_cast<command_id>(i);
        }
    }
    // Reached when no row matched. A consteval call has to produce a constant, and an exception
    // that leaves it prevents that, so the compiler rejects the call where it is written and
    // nothing is thrown in the running program. Returning -1 here would let a misspelt name
    // compile and surface later as a command that does not exist. For the same reason, removing or
    // renaming a row shows up as build errors at the calls that name it, whereas binding_command
    // would just begin to answer -1 for the old word.
    throw std::invalid_argument("no such command");
}

// Name to number for the command names that screen scripts return; names are compared exactly. It differs from the
// table: "aidriverenable", "modernlightdimmerdecrease" and "modernlightdimmerincrease" have no entry, command 346
// is known as "dynamicmove" instead of "trainsetmove", and "none" gives -1.
extern const std::unordered_map<std::string, command_id> command_name_map;

// The number of a command as binding files name it: the table's own names, compared exactly; -1 for a name the table
// does not have.
command_id binding_command(std::string const& name);
