// Field-by-field reading and writing of little-endian binary data.
//
// Every multi-byte value is stored least significant byte first, whatever the
// machine. There is no header, length prefix or padding: a format is exactly
// the sequence of calls its writer makes, and its reader makes the same calls
// in the same order.
//
// The helpers do not test the stream; callers test its state where they need
// to. A writer on a failed stream writes nothing. A reader that meets the end
// of the stream before its value is complete leaves the stream failed and
// returns zero (vectors and matrices: zero components from there on); the
// string reader returns the bytes read before the end.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

std::uint8_t stream_read_u8(std::istream& s);
std::uint16_t stream_read_u16(std::istream& s);
std::uint32_t stream_read_u32(std::istream& s);
std::uint64_t stream_read_u64(std::istream& s);
float stream_read_f32(std::istream& s);
double stream_read_f64(std::istream& s);
// 1 is true; every other value, 2 included, is false.
bool stream_read_bool16(std::istream& s);
// The bytes up to a NUL, which is consumed and not kept.
std::string stream_read_cstring(std::istream& s);
void stream_read_dvec3(std::istream& s, glm::dvec3& v);
void stream_read_uvec3(std::istream& s, glm::uvec3& v);
void stream_read_uvec4(std::istream& s, glm::uvec4& v);
// Sixteen float32, column by column.
void stream_read_mat4f(std::istream& s, glm::mat4& m);
// Sixteen float64, column by column, each rounded to float.
void stream_read_mat4d(std::istream& s, glm::mat4& m);

void stream_write_u8(std::ostream& s, std::uint8_t value);
// The low 16 bits of the value.
void stream_write_u16(std::ostream& s, int value);
void stream_write_u32(std::ostream& s, std::uint32_t value);
void stream_write_i32(std::ostream& s, std::int32_t value);
void stream_write_u64(std::ostream& s, std::uint64_t value);
void stream_write_i64(std::ostream& s, std::int64_t value);
void stream_write_f32(std::ostream& s, float value);
void stream_write_f64(std::ostream& s, double value);
void stream_write_bool16(std::ostream& s, bool value);
// The characters and a terminating NUL. A text holding a NUL is written only
// up to it, so that a reader stays in step with the fields that follow.
void stream_write_cstring(std::ostream& s, std::string_view text);
void stream_write_dvec3(std::ostream& s, const glm::dvec3& v);
void stream_write_uvec3(std::ostream& s, const glm::uvec3& v);
void stream_write_uvec4(std::ostream& s, const glm::uvec4& v);
void stream_write_mat4f(std::ostream& s, const glm::mat4& m);
