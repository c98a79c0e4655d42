#pragma once

// The user interface's OpenGL 3 drawing back-end: a changed copy of the OpenGL3 renderer back-end published with
// Dear ImGui (MIT licence, Omar Cornut and contributors), reaching GL through libepoxy and kept in a namespace of
// ours so that it never meets the back-end compiled into the library's package.
//
// What it does unlike the published one:
//  - vertex colours, given in sRGB, become linear in the vertex shader; the fragment shader's output goes through
//    FBOUT, the 1/2.2 power with "gfx.shadergamma" and the identity without;
//  - on desktop GL without "gfx.shadergamma" the sRGB framebuffer conversion is on while it draws, and left as it
//    was afterwards;
//  - it announces no vertex offsets (the library splits large meshes) and draws without a base vertex;
//  - it neither saves nor sets the sampler binding or the polygon mode, and the scissor always assumes a lower-left
//    origin;
//  - the version text may take two lines (128 bytes); without one "#version 130" is used.

struct ImDrawData;

namespace renderer_opengl::imgui_gl3
{

bool ImGui_ImplOpenGL3_Init(char const* glsl_version = nullptr);
void ImGui_ImplOpenGL3_Shutdown();
void ImGui_ImplOpenGL3_NewFrame();
void ImGui_ImplOpenGL3_RenderDrawData(ImDrawData* draw_data);

bool ImGui_ImplOpenGL3_CreateDeviceObjects();
void ImGui_ImplOpenGL3_DestroyDeviceObjects();

// what a started back-end keeps that the tests look at: the version text with its line end, and the shader number
// read from it
char const* glsl_version_text();
int glsl_version_number();

} // namespace renderer_opengl::imgui_gl3
