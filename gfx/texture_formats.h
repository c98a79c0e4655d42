#pragma once

// The tables that decide the OpenGL internal format of every texture upload. Formats are OpenGL enumerants held as
// plain ints, so that code reading these tables needs no OpenGL header.

namespace texture_formats
{

// Bytes per 4 × 4 block of a block-compressed format; 0 for every other format.
int block_size(int format);
inline bool is_compressed(int format)
{
    return block_size(format) != 0;
}

// The internal format for an upload of data held in `data_format` with `components`, asked for with `hint`
// (GL_SRGB_ALPHA, GL_SRGB, GL_RGBA, GL_RGB, GL_RG or GL_RED; 0 counts as GL_SRGB_ALPHA). The row is the data format
// when that is compressed, else the components. 0 when the table has no such row or column.
int upload_format(int data_format, int components, int hint);

// The generic compressed format the driver may use in place of an uncompressed internal format ("compresstex");
// 0 for a format without one.
int compressed_substitute(int internal_format);

// Colour components per pixel of an uncompressed data format or internal format (GL_RGBA, GL_BGRA, GL_RGBA8,
// GL_SRGB8_ALPHA8: 4; GL_RGB, GL_BGR, GL_RGB8, GL_SRGB8: 3; GL_RG, GL_RG8: 2; GL_RED, GL_R8: 1); 0 for others.
int component_count(int format);

} // namespace texture_formats
