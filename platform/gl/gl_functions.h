// The OpenGL 3.3 core functions the 3D layer and the SDL backend's GL presentation call, loaded
// per context through its proc-address function (EGL or SDL). Not a public header.
#pragma once
#include <GL/glcorearb.h>

namespace plat::detail {

// Names the OpenGL entry points once, as a list macro that takes another macro X and applies it to
// each pair of pointer type and short name. GlFunctions expands the list twice: once into a null
// pointer member per row, and once, inside load, into a lookup per row. The caller hands load the
// lookup function of a context and calls GL through the members only after load returned true.
// Because both expansions come from the same list, a new entry point needs one more row here,
// ending in a backslash unless it is the last, and no other edit.
#define PLAT_GL_FUNCTIONS(X)                                                   \
  X(PFNGLGETSTRINGPROC, GetString)                                             \
  X(PFNGLGETERRORPROC, GetError)                                               \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                         \
  X(PFNGLENABLEPROC, Enable)                                                   \
  X(PFNGLDISABLEPROC, Disable)                                                 \
  X(PFNGLVIEWPORTPROC, Viewport)                                               \
  X(PFNGLSCISSORPROC, Scissor)                                                 \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                           \
  X(PFNGLCLEARDEPTHPROC, ClearDepth)                                           \
  X(PFNGLCLEARPROC, Clear)                                                     \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                             \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                             \
  X(PFNGLCOLORMASKPROC, ColorMask)                                             \
  X(PFNGLBLENDFUNCPROC, BlendFunc)                                             \
  X(PFNGLCULLFACEPROC, CullFace)                                               \
  X(PFNGLFRONTFACEPROC, FrontFace)                                             \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                         \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                           \
  X(PFNGLFINISHPROC, Finish)                                                   \
  X(PFNGLFLUSHPROC, Flush)                                                     \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                         \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                   \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                         \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                     \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                           \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                                     \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                     \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                 \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                           \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                 \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                       \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                 \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                   \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                               \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                         \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                               \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                         \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                 \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                           \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                 \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                           \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                     \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                           \
  X(PFNGLBUFFERDATAPROC, BufferData)                                           \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                 \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                         \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                           \
  X(PFNGLCREATESHADERPROC, CreateShader)                                       \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                       \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                                     \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                         \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                               \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                       \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                     \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                       \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                           \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                         \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                       \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                             \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                     \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                           \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                             \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                             \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                             \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                                             \
  X(PFNGLUNIFORM3IPROC, Uniform3i)                                             \
  X(PFNGLUNIFORM4FPROC, Uniform4f)

// A plain table of function pointers that owns nothing, so copying or dropping it releases no GL
// object. Until load has succeeded some members may be null, and calling through a null member
// crashes.
struct GlFunctions {
// Turns a row into a member: X(PFNGLCLEARPROC, Clear) becomes PFNGLCLEARPROC Clear = nullptr. The
// null default means a table that was never loaded holds no garbage pointers. The helper is
// undefined right after its use, so it does not leak into the files that include this header.
#define PLAT_GL_MEMBER(type, name) type name = nullptr;
  // The rows carry no separators, so the helper itself has to end each declaration with a
  // semicolon.
  PLAT_GL_FUNCTIONS(PLAT_GL_MEMBER)
#undef PLAT_GL_MEMBER

  // Loads every function; false when one is missing.
  template <class ProcAddress>
  bool load(ProcAddress proc) {
    // Starts true and can only turn false, so a single missing name decides the result however
    // many lookups succeed after it. After a false return the members that were found stay set and
    // the missing ones are null.
    bool all = true;
// The # operator makes a string of the short name and the compiler joins it to the prefix, so
// Clear is looked up as "glClear". The short name must therefore match the GL name exactly after
// "gl", capitals and suffix included. The cast is needed because a lookup function returns one
// general pointer type for all names. The helper expands to two statements, so it belongs in a
// plain block and not behind an if without braces.
#define PLAT_GL_LOAD(type, name)                                     \
  name = reinterpret_cast<type>(proc("gl" #name));                   \
  all = all && name != nullptr;
    // Each row is looked up even after one has failed, because the assignment comes before the
    // test and nothing returns early.
    PLAT_GL_FUNCTIONS(PLAT_GL_LOAD)
#undef PLAT_GL_LOAD
    return all;
  }
};

}  // namespace plat::detail
