// The OpenGL 3.3 rasteriser of the real machine's devices.
//
// The device's target picture lives in a framebuffer (an RGBA8 colour texture and a 24-bit depth
// buffer of the target's size). The target surface's memory and the framebuffer are kept in step
// lazily: a processor access to the surface reads the picture back into the surface's 16-bit
// format (pull), and after the processor wrote the surface the next clear or draw first uploads it
// (a clear of the whole target skips that). Textures are uploaded from their surfaces' memory when
// a draw uses them and their contents changed since.
//
// Direct3D's conventions: pixel centres lie on whole screen coordinates (GL's at +0.5), edges
// through a pixel centre belong to the triangle on their right and below them (the framebuffer
// keeps the screen's rows top first, which turns GL's lower-left convention into that), a vertex
// carries 1 / w, z runs 0..1 (clamped instead of clipped for D3DDP_DONOTCLIP), colours are
// 0xAARRGGBB, a clockwise triangle is clockwise on the screen, vertex fog blends towards the fog
// colour by the specular colour's alpha.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../core/surface_internal.h"
#include "gl_context.h"
#include "rasteriser.h"

namespace plat::detail {

namespace {

using Access = DirectDrawAccess;

// Draws already projected Direct3D vertices into an OpenGL framebuffer and keeps that picture in
// step with the target surface's memory. make_gl_rasteriser creates a GlRasteriser, whose init
// builds the GL objects and then attaches it to the surface as its mirror. newer_ says which copy
// is ahead: pushed marks the memory, begin uploads the memory if it must and marks the GPU, and
// pull copies the picture back and marks both equal. clear and draw both start with begin and do
// nothing when it fails. draw translates render states and the first texture stage into GL state
// and uniforms, while bind_texture uploads only levels whose version changed.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 position;   // screen x, y, z, 1 / w
layout(location = 1) in vec4 diffuse;    // bytes b, g, r, a
layout(location = 2) in vec4 specular;
layout(location = 3) in vec2 uv;
uniform vec2 size;
out vec4 v_diffuse;
out vec4 v_specular;
out vec2 v_uv;
void main() {
  float w = position.w > 0.0 ? 1.0 / position.w : 1.0;
  // The framebuffer holds the screen's rows in order (row 0 first), so GL's lower-left fill
  // convention is Direct3D's top-left one.
  vec2 ndc = (position.xy + 0.5) * 2.0 / size - 1.0;
  gl_Position = vec4(ndc * w, (2.0 * position.z - 1.0) * w, w);
  v_diffuse = diffuse.bgra;
  v_specular = specular.bgra;
  v_uv = uv;
}
)";

// One program serves all stage settings: operations, arguments and the alpha function arrive as
// the Direct3D numbers unchanged, so the constants compared here must match what draw passes. The
// low four bits of an argument select its source; 16 inverts the value and 32 then spreads its
// alpha, in that order. Sums and scaled products are capped at 1: operation 5 on 0.8 and 0.9 gives
// 1.44, hence 1.0. An operation without a branch yields the diffuse colour. The alpha test runs
// before specular and fog, which change rgb alone.
const char* const kFragmentShader = R"(#version 330 core
in vec4 v_diffuse;
in vec4 v_specular;
in vec2 v_uv;
uniform sampler2D tex;
uniform int colour_op, colour_arg1, colour_arg2, alpha_op, alpha_arg1, alpha_arg2;
uniform vec4 factor;
uniform int specular_on, fog_on, alpha_test;
uniform vec3 fog_colour;
uniform float alpha_ref;
out vec4 colour;

vec4 argument(int a, vec4 t) {
  vec4 v;
  int kind = a & 15;
  if (kind == 2) v = t;
  else if (kind == 3) v = factor;
  else if (kind == 4) v = v_specular;
  else v = v_diffuse;  // diffuse, and the current colour at the first stage
  if ((a & 16) != 0) v = vec4(1.0) - v;
  if ((a & 32) != 0) v = vec4(v.a);
  return v;
}

vec4 operation(int op, vec4 a1, vec4 a2) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 4) return a1 * a2;
  if (op == 5) return min(a1 * a2 * 2.0, vec4(1.0));
  if (op == 6) return min(a1 * a2 * 4.0, vec4(1.0));
  if (op == 7) return min(a1 + a2, vec4(1.0));
  return v_diffuse;  // disabled
}

bool passes(int func, float a, float ref) {
  if (func == 1) return false;
  if (func == 2) return a < ref;
  if (func == 3) return a == ref;
  if (func == 4) return a <= ref;
  if (func == 5) return a > ref;
  if (func == 6) return a != ref;
  if (func == 7) return a >= ref;
  return true;
}

void main() {
  vec4 t = texture(tex, v_uv);
  vec3 rgb = operation(colour_op, argument(colour_arg1, t), argument(colour_arg2, t)).rgb;
  float a = operation(alpha_op, argument(alpha_arg1, t), argument(alpha_arg2, t)).a;
  if (alpha_test != 0 && !passes(alpha_test, a, alpha_ref)) discard;
  if (specular_on != 0) rgb = min(rgb + v_specular.rgb, vec3(1.0));
  if (fog_on != 0) rgb = mix(fog_colour, rgb, v_specular.a);
  colour = vec4(rgb, a);
}
)";

// A channel of a 16- or 32-bit pixel format: where it lies and how wide it is.
struct Channel {
  // Width 0 marks an absent channel, which widen and narrow both test for. A mask of 0x07E0 gives
  // low 5 and width 6.
  int low = 0, width = 0;
  explicit Channel(uint32_t mask = 0) {
    // A zero mask has no set bit for the scan below to stop at, so it would shift past bit 31.
    if (!mask) return;
    while (!((mask >> low) & 1)) ++low;
    while (low + width < 32 && ((mask >> (low + width)) & 1)) ++width;
  }
  // The channel of a pixel widened to 8 bits (top bits repeated).
  uint32_t widen(uint32_t pixel) const {
    if (!width) return 0;
    const uint32_t v = (pixel >> low) & ((1u << width) - 1);
    // Channels wider than 8 bits lose their low bits: 1023 in a 10-bit channel becomes 255.
    if (width >= 8) return v >> (width - 8);
    uint32_t out = 0;
    // Repeating the bits makes full intensity reach 255. With width 5 the shifts are 3 and -2, so
    // 31 gives 248 | 7 = 255 and 16 gives 128 | 4 = 132; a plain shift would stop at 248.
    for (int shift = 8 - width; shift > -width; shift -= width) out |= shift >= 0 ? v << shift : v >> -shift;
    return out & 0xFF;
  }
  // Cuts the low bits without rounding and moves the rest into place: 200 for a 5-bit channel at
  // bit 11 becomes 25, then 51200. For channels of up to 8 bits, a value that was widened comes
  // back unchanged, so pixels nobody drew over survive the trip through the framebuffer.
  uint32_t narrow(uint32_t value8) const {
    if (!width) return 0;
    const uint32_t v = width >= 8 ? value8 << (width - 8) : value8 >> (8 - width);
    return v << low;
  }
};

// The pixel layout of one surface, taken from its masks. The alpha mask counts only when the
// format's flags announce alpha; otherwise the alpha channel has width 0.
struct Format {
  Channel r, g, b, a;
  int bytes = 2;
  explicit Format(const DirectDrawSurface::Impl& s)
      : r(s.format.dwRBitMask), g(s.format.dwGBitMask), b(s.format.dwBBitMask),
        a((s.format.dwFlags & DDPF_ALPHAPIXELS) ? s.format.dwRGBAlphaBitMask : 0), bytes(s.bytes) {}
  // Copies the bytes instead of casting the pointer, so the address needs no particular alignment.
  // Sizes other than 2 are read as four bytes, so callers have to rule out other sizes first.
  uint32_t read(const uint8_t* p) const {
    if (bytes == 2) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // RGBA8 bytes of a pixel; opaque without an alpha channel.
  void to_rgba(uint32_t pixel, uint8_t* out) const {
    out[0] = uint8_t(r.widen(pixel));
    out[1] = uint8_t(g.widen(pixel));
    out[2] = uint8_t(b.widen(pixel));
    // Without an alpha channel the pixel must count as opaque, or alpha tests and blending would
    // treat the whole picture as transparent. One-bit alpha becomes 0 or 255.
    out[3] = a.width ? uint8_t(a.width == 1 ? ((pixel >> a.low) & 1) * 255 : a.widen(pixel)) : 255;
  }
};

// Surface memory to RGBA8 rows, top row first.
std::vector<uint8_t> to_rgba(DirectDrawSurface::Impl& s) {
  const Format f(s);
  std::vector<uint8_t> out(size_t(s.width) * size_t(s.height) * 4);
  // Other pixel sizes cannot be read by Format, so the result keeps its full size but stays all
  // zero, which is transparent black.
  if (f.bytes != 2 && f.bytes != 4) return out;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) f.to_rgba(f.read(s.at(x, y)), &out[(size_t(y) * s.width + x) * 4]);
  return out;
}

class GlRasteriser;
// Kept for the life of the process (textures released during static destruction look here).
std::vector<GlRasteriser*>& rasterisers() {
  static std::vector<GlRasteriser*>& list = *new std::vector<GlRasteriser*>;
  return list;
}

// Factors without a case of their own fall back to GL_ONE.
GLenum blend_factor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

// The default covers D3DCMP_ALWAYS as well as unknown values, so an unset function lets each
// fragment through.
GLenum compare(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

// Wrapping is the default and also stands in for the modes that have no case here.
GLint address(DWORD a) {
  switch (a) {
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
  }
}

// Serves two callers: the device draws through Rasteriser, and the target surface asks for its
// picture through SurfaceMirror. The context and the target are borrowed, and the destructor still
// uses both, so they must outlive this object.
class GlRasteriser : public Rasteriser, public SurfaceMirror {
 public:
  GlRasteriser(GlContext* context, DirectDrawSurface* target) : context_(context), target_(target) {
    // Listed from construction on, so that forget_texture reaches this object; the destructor
    // takes it off the list again.
    rasterisers().push_back(this);
  }

  ~GlRasteriser() override {
    if (ready_) {
      // Has to come before the deletions below, since it reads from the framebuffer they remove.
      pull();  // the last picture stays in the surface
      const GlFunctions& gl = context_->gl();
      context_->make_current();
      for (auto& t : textures_) gl.DeleteTextures(1, &t.name);
      gl.DeleteFramebuffers(1, &fbo_);
      gl.DeleteTextures(1, &colour_);
      gl.DeleteTextures(1, &white_);
      gl.DeleteRenderbuffers(1, &depth_);
      gl.DeleteBuffers(1, &vbo_);
      gl.DeleteVertexArrays(1, &vao_);
      gl.DeleteProgram(program_);
    }
    Access::of(target_).mirror = nullptr;
    auto& list = rasterisers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }

  // Creates the GL objects for a picture of the target's current size, which stays fixed from here
  // on. The error pointer must not be null, as failures write through it directly.
  bool init(std::string* error) {
    DirectDrawSurface::Impl& t = Access::of(target_);
    width_ = t.width;
    height_ = t.height;
    if (!context_->make_current()) {
      *error = "the OpenGL context cannot be made current";
      return false;
    }
    const GlFunctions& gl = context_->gl();
    // Empties the queue of errors left by earlier calls, so that the check at the end of init
    // reports only what init caused.
    while (gl.GetError() != GL_NO_ERROR) {
    }
    program_ = link(error);
    if (!program_) return false;
    gl.GenTextures(1, &colour_);
    gl.BindTexture(GL_TEXTURE_2D, colour_);
    // Null data only reserves storage. The first picture arrives through begin, because init
    // leaves newer_ at memory.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.GenRenderbuffers(1, &depth_);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depth_);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    gl.GenFramebuffers(1, &fbo_);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (gl.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      *error = "the render target's framebuffer is incomplete";
      return false;
    }
    // A white texel stands in when no texture is set.
    const uint8_t white[4] = {255, 255, 255, 255};
    gl.GenTextures(1, &white_);
    gl.BindTexture(GL_TEXTURE_2D, white_);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // Declares the single texel to be the whole mip chain, as the default minifying filter expects
    // mip levels.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.GenVertexArrays(1, &vao_);
    gl.BindVertexArray(vao_);
    gl.GenBuffers(1, &vbo_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    gl.EnableVertexAttribArray(0);
    // The offsets follow D3DTLVERTEX: four floats, two packed colours at 16 and 20, then the
    // texture coordinates at 24. The fourth float is 1 / w; the vertex shader multiplies the
    // position by w, so GL's division restores the screen position while the other attributes are
    // interpolated with perspective. Values of 0 or less are treated as w = 1.
    gl.VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(D3DTLVERTEX), reinterpret_cast<void*>(0));
    gl.EnableVertexAttribArray(1);
    // Normalising maps bytes 0..255 to 0..1. A 0xAARRGGBB colour lies in little-endian memory as
    // b, g, r, a, which is why the shader swizzles it.
    gl.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(D3DTLVERTEX), reinterpret_cast<void*>(16));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(D3DTLVERTEX), reinterpret_cast<void*>(20));
    gl.EnableVertexAttribArray(3);
    gl.VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(D3DTLVERTEX), reinterpret_cast<void*>(24));
    const char* names[] = {"size", "tex", "colour_op", "colour_arg1", "colour_arg2", "alpha_op", "alpha_arg1",
                           "alpha_arg2", "factor", "specular_on", "fog_on", "alpha_test", "fog_colour",
                           "alpha_ref"};
    // The position in names is the index draw uses in uniforms_, so reordering or inserting a name
    // means changing the numbers there and the array's size too.
    for (size_t i = 0; i < std::size(names); ++i) uniforms_[i] = gl.GetUniformLocation(program_, names[i]);
    if (gl.GetError() != GL_NO_ERROR) {
      *error = "OpenGL refused the device's objects";
      return false;
    }
    // Set only once everything exists: pull, begin and end_scene do nothing before this, and the
    // destructor relies on it for its deletions.
    ready_ = true;
    Access::of(target_).mirror = this;
    newer_ = Newer::memory;
    return true;
  }

  // ---- the mirror ----

  void pull() override {
    // Nothing to copy unless the GPU holds the newer picture. This makes repeated processor
    // accesses cheap, and it keeps memory the processor just wrote from being overwritten.
    if (!ready_ || newer_ != Newer::gpu) return;
    DirectDrawSurface::Impl& t = Access::of(target_);
    const GlFunctions& gl = context_->gl();
    context_->make_current();
    std::vector<uint8_t>& rgba = readback_;
    rgba.resize(size_t(width_) * size_t(height_) * 4);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Rows must follow each other without padding for the offsets below. An alignment of 8 would
    // stretch a row of 3 pixels from 12 to 16 bytes.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const Format f(t);
    const bool rgb565 = f.bytes == 2 && f.r.low == 11 && f.r.width == 5 && f.g.low == 5 && f.g.width == 6 &&
                        f.b.low == 0 && f.b.width == 5 && !f.a.width;
    // Row 0 of the framebuffer is the top of the screen, so the rows are copied in order without a
    // flip.
    for (int y = 0; y < height_; ++y) {
      const uint8_t* row = &rgba[size_t(y) * size_t(width_) * 4];
      if (rgb565) {  // the usual screen format, without the general channel rule
        auto* out = reinterpret_cast<uint16_t*>(t.at(0, y));
        for (int x = 0; x < width_; ++x) {
          const uint8_t* p = row + size_t(x) * 4;
          // The same cut as narrow: r, g, b of 200, 100, 50 become 25, 25, 6 and pack to 51200 +
          // 800 + 6 = 52006.
          out[x] = uint16_t((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3);
        }
        continue;
      }
      for (int x = 0; x < width_; ++x) {
        const uint8_t* p = row + size_t(x) * 4;
        const uint32_t v = f.r.narrow(p[0]) | f.g.narrow(p[1]) | f.b.narrow(p[2]) | f.a.narrow(p[3]);
        if (f.bytes == 2) {
          const auto v16 = uint16_t(v);
          std::memcpy(t.at(x, y), &v16, 2);
        } else if (f.bytes == 4) {
          std::memcpy(t.at(x, y), &v, 4);
        }
      }
    }
    newer_ = Newer::same;
  }

  // Declares the whole surface newer, not just a part. The next upload replaces the full picture,
  // so GPU drawing that was not pulled before the write is lost.
  void pushed() override { newer_ = Newer::memory; }

  // ---- drawing ----

  void clear(const D3DRECT* rects, DWORD count, DWORD flags, D3DCOLOR colour, float z) override {
    // Only a single rectangle is considered. Two that cover the target together do not count as
    // whole and merely cost an upload.
    const bool whole = count == 1 && rects[0].x1 <= 0 && rects[0].y1 <= 0 && rects[0].x2 >= width_ &&
                       rects[0].y2 >= height_;
    // A clear of depth alone must still bring the memory over, since the colours stay visible.
    if (!begin((flags & D3DCLEAR_TARGET) && whole)) return;
    const GlFunctions& gl = context_->gl();
    gl.ClearColor(((colour >> 16) & 0xFF) / 255.0f, ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
                  (colour >> 24) / 255.0f);
    gl.ClearDepth(z);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // GL's depth clear obeys the depth mask, which the last draw may have switched off.
    gl.DepthMask(GL_TRUE);
    gl.Enable(GL_SCISSOR_TEST);
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
    for (DWORD i = 0; i < count; ++i) {
      const D3DRECT& r = rects[i];
      // GL clears the whole framebuffer unless scissored. Its y counts from row 0, here the top of
      // the screen, so Direct3D's coordinates fit without a flip.
      gl.Scissor(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
      gl.Clear(bits);
    }
    // draw does not set a scissor, so leaving this on would confine later drawing to the last
    // rectangle.
    gl.Disable(GL_SCISSOR_TEST);
    newer_ = Newer::gpu;
  }

  void draw(const DeviceState& s, D3DPRIMITIVETYPE type, const D3DTLVERTEX* vertices, DWORD count,
            DWORD flags) override {
    if (count == 0 || !begin(false)) return;
    const GlFunctions& gl = context_->gl();
    const DWORD* r = s.render;
    if (r[D3DRENDERSTATE_ZENABLE]) {
      gl.Enable(GL_DEPTH_TEST);
      gl.DepthFunc(compare(r[D3DRENDERSTATE_ZFUNC]));
    } else {
      gl.Disable(GL_DEPTH_TEST);
    }
    // Depth is written only if both states ask for it, as GL writes none while the depth test is
    // off.
    gl.DepthMask(r[D3DRENDERSTATE_ZWRITEENABLE] && r[D3DRENDERSTATE_ZENABLE] ? GL_TRUE : GL_FALSE);
    if (r[D3DRENDERSTATE_ALPHABLENDENABLE]) {
      gl.Enable(GL_BLEND);
      gl.BlendFunc(blend_factor(r[D3DRENDERSTATE_SRCBLEND]), blend_factor(r[D3DRENDERSTATE_DESTBLEND]));
    } else {
      gl.Disable(GL_BLEND);
    }
    if (r[D3DRENDERSTATE_CULLMODE] == D3DCULL_CW || r[D3DRENDERSTATE_CULLMODE] == D3DCULL_CCW) {
      gl.Enable(GL_CULL_FACE);
      gl.CullFace(GL_BACK);
      // The framebuffer is the screen upside down: a clockwise triangle on the screen turns
      // counter-clockwise in GL's window coordinates.
      gl.FrontFace(r[D3DRENDERSTATE_CULLMODE] == D3DCULL_CW ? GL_CW : GL_CCW);
    } else {
      gl.Disable(GL_CULL_FACE);
    }
    // Clamping replaces clipping at the near and far planes, so a vertex with z of 1.2 still
    // draws, at depth 1.
    if (flags & D3DDP_DONOTCLIP)
      gl.Enable(GL_DEPTH_CLAMP);
    else
      gl.Disable(GL_DEPTH_CLAMP);

    // The first texture stage.
    const DWORD* st = s.stage[0];
    Direct3DTexture* texture = s.textures[0];
    const bool textured = texture && bind_texture(texture->surface(), st);
    // Something other than colour_ must be bound here: begin may have left it on this unit for its
    // upload, and sampling the texture being drawn into is undefined in GL.
    if (!textured) {
      gl.ActiveTexture(GL_TEXTURE0);
      gl.BindTexture(GL_TEXTURE_2D, white_);
    }
    DWORD colour_op = st[D3DTSS_COLOROP], colour_arg1 = st[D3DTSS_COLORARG1], colour_arg2 = st[D3DTSS_COLORARG2];
    DWORD alpha_op = st[D3DTSS_ALPHAOP], alpha_arg1 = st[D3DTSS_ALPHAARG1], alpha_arg2 = st[D3DTSS_ALPHAARG2];
    if (!textured) {
      // Without a texture a stage that takes the texture passes its other argument on.
      auto pass_other = [](DWORD& op, DWORD arg1, DWORD arg2) {
        // The low four bits are the source; the modifier bits are ignored for this test.
        const bool t1 = (arg1 & 15) == D3DTA_TEXTURE, t2 = (arg2 & 15) == D3DTA_TEXTURE;
        // MODULATE of texture and diffuse becomes SELECTARG2 and so plain diffuse. Operations not
        // named here, such as an addition, keep running and read the white texel as 1.0.
        if (t1 && (op == D3DTOP_SELECTARG1 || op == D3DTOP_MODULATE)) op = D3DTOP_SELECTARG2;
        else if (t2 && (op == D3DTOP_SELECTARG2 || op == D3DTOP_MODULATE)) op = D3DTOP_SELECTARG1;
      };
      pass_other(colour_op, colour_arg1, colour_arg2);
      pass_other(alpha_op, alpha_arg1, alpha_arg2);
    }
    gl.UseProgram(program_);
    // The vertex shader needs the size to turn pixels into GL's -1..1 range. At a width of 640, x
    // = 0 becomes 0.5 * 2 / 640 - 1 = -0.9984, the centre of the leftmost pixel.
    gl.Uniform2f(uniforms_[0], float(width_), float(height_));
    gl.Uniform1i(uniforms_[1], 0);
    gl.Uniform1i(uniforms_[2], int(colour_op));
    gl.Uniform1i(uniforms_[3], int(colour_arg1));
    gl.Uniform1i(uniforms_[4], int(colour_arg2));
    gl.Uniform1i(uniforms_[5], int(alpha_op));
    gl.Uniform1i(uniforms_[6], int(alpha_arg1));
    gl.Uniform1i(uniforms_[7], int(alpha_arg2));
    const DWORD f = r[D3DRENDERSTATE_TEXTUREFACTOR];
    gl.Uniform4f(uniforms_[8], ((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                 (f >> 24) / 255.0f);
    gl.Uniform1i(uniforms_[9], r[D3DRENDERSTATE_SPECULARENABLE] ? 1 : 0);
    gl.Uniform1i(uniforms_[10], r[D3DRENDERSTATE_FOGENABLE] ? 1 : 0);
    // Zero matches no comparison in the shader and switches the test off, so one uniform carries
    // both the switch and the function.
    gl.Uniform1i(uniforms_[11], r[D3DRENDERSTATE_ALPHATESTENABLE] ? int(r[D3DRENDERSTATE_ALPHAFUNC]) : 0);
    const DWORD fog = r[D3DRENDERSTATE_FOGCOLOR];
    gl.Uniform3f(uniforms_[12], ((fog >> 16) & 0xFF) / 255.0f, ((fog >> 8) & 0xFF) / 255.0f, (fog & 0xFF) / 255.0f);
    // Scaled to 0..1 like the alpha it is compared with: a reference of 128 becomes about 0.502.
    gl.Uniform1f(uniforms_[13], (r[D3DRENDERSTATE_ALPHAREF] & 0xFF) / 255.0f);

    gl.BindVertexArray(vao_);
    gl.BindBuffer(GL_ARRAY_BUFFER, vbo_);
    // Replaces the buffer's storage on each draw, so GL need not wait for earlier draws that still
    // read the old vertices. The data is copied during the call, and the caller may reuse its
    // array afterwards.
    gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * GLsizeiptr(sizeof(D3DTLVERTEX)), vertices, GL_STREAM_DRAW);
    // Fans keep this initial value, and so does a type without a case below.
    GLenum mode = GL_TRIANGLE_FAN;
    switch (type) {
      case D3DPT_POINTLIST: mode = GL_POINTS; break;
      case D3DPT_LINELIST: mode = GL_LINES; break;
      case D3DPT_LINESTRIP: mode = GL_LINE_STRIP; break;
      case D3DPT_TRIANGLELIST: mode = GL_TRIANGLES; break;
      case D3DPT_TRIANGLESTRIP: mode = GL_TRIANGLE_STRIP; break;
      default: break;
    }
    gl.DrawArrays(mode, 0, GLsizei(count));
    newer_ = Newer::gpu;
  }

  void end_scene() override {
    // Flush submits the queued commands without waiting for them. The picture stays on the GPU
    // until pull is called.
    if (ready_ && context_->make_current()) context_->gl().Flush();
  }

  // Drops the copy made of one surface. A serial has at most one entry, because bind_texture
  // searches before it adds, so the loop can stop at the first match; an unknown serial changes
  // nothing.
  void forget(uint64_t serial) {
    for (auto it = textures_.begin(); it != textures_.end(); ++it) {
      if (it->serial != serial) continue;
      if (context_->make_current()) context_->gl().DeleteTextures(1, &it->name);
      textures_.erase(it);
      return;
    }
  }

 private:
  // Which copy of the picture is ahead: neither, the framebuffer, or the surface's memory.
  enum class Newer { same, gpu, memory };

  struct TextureEntry {
    // The key is the serial and not the surface's address, since an address can be reused by a
    // later surface while a serial cannot.
    uint64_t serial = 0;
    GLuint name = 0;
    std::vector<uint64_t> versions;  // of each level when uploaded
  };

  // Returns 0 on failure, with the compiler's message in error; a log longer than the buffer is
  // cut to 1023 characters.
  GLuint compile(GLenum kind, const char* source, std::string* error) {
    const GlFunctions& gl = context_->gl();
    GLuint s = gl.CreateShader(kind);
    gl.ShaderSource(s, 1, &source, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[1024] = {};
      gl.GetShaderInfoLog(s, sizeof log, nullptr, log);
      *error = std::string("a shader does not compile: ") + log;
      gl.DeleteShader(s);
      return 0;
    }
    return s;
  }

  GLuint link(std::string* error) {
    const GlFunctions& gl = context_->gl();
    GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, error);
    if (!fs) {
      gl.DeleteShader(vs);
      return 0;
    }
    GLuint p = gl.CreateProgram();
    gl.AttachShader(p, vs);
    gl.AttachShader(p, fs);
    gl.LinkProgram(p);
    // An attached shader is only marked for deletion and goes away together with the program, so
    // these calls are right whether or not linking succeeded.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint ok = 0;
    gl.GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
      *error = "the device's program does not link";
      gl.DeleteProgram(p);
      return 0;
    }
    return p;
  }

  // Makes the context current on the framebuffer, bringing the processor's writes over first
  // (unless they are about to be covered whole). False when the context is gone.
  bool begin(bool covers_whole) {
    if (!ready_ || !context_->make_current()) return false;
    const GlFunctions& gl = context_->gl();
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl.Viewport(0, 0, width_, height_);
    // Uploads the full picture even if one pixel changed, as only the fact of a write is recorded.
    // The depth buffer has no counterpart in memory and keeps its contents.
    if (newer_ == Newer::memory && !covers_whole) {
      DirectDrawSurface::Impl& t = Access::of(target_);
      std::vector<uint8_t> rgba = to_rgba(t);
      gl.ActiveTexture(GL_TEXTURE0);
      gl.BindTexture(GL_TEXTURE_2D, colour_);
      gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
      gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    // Marked before the caller draws, so it should draw right after. When begin fails it returns
    // earlier, and writes waiting in memory stay marked for upload.
    newer_ = Newer::gpu;
    return true;
  }

  // Binds the texture of a surface (uploading levels whose memory changed) with the stage's
  // addressing and filters. False when it cannot be used.
  bool bind_texture(DirectDrawSurface* surface, const DWORD* st) {
    const GlFunctions& gl = context_->gl();
    DirectDrawSurface::Impl& top = Access::of(surface);
    if (top.lost || top.width <= 0 || top.height <= 0) return false;
    const uint64_t serial = top.serial;
    TextureEntry* entry = nullptr;
    for (TextureEntry& e : textures_)
      if (e.serial == serial) entry = &e;
    if (!entry) {
      // Growing the vector may move its entries, so the pointer is taken after the insertion and
      // no further entry is added while it is in use.
      textures_.push_back({serial, 0, {}});
      entry = &textures_.back();
      gl.GenTextures(1, &entry->name);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, entry->name);
    int level = 0;
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Follows the chain of smaller surfaces and counts them in level, which the limits and filters
    // below need.
    for (DirectDrawSurface* s = surface; s; s = Access::of(s).mip_next, ++level) {
      DirectDrawSurface::Impl& l = Access::of(s);
      if (int(entry->versions.size()) <= level) entry->versions.push_back(0);
      // Versions are kept per level, so a write to one mip level re-uploads that level alone.
      if (entry->versions[size_t(level)] == l.version) continue;
      std::vector<uint8_t> rgba = to_rgba(l);
      gl.TexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, l.width, l.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      entry->versions[size_t(level)] = l.version;
    }
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // A chain of 3 surfaces gives a maximum of 2. Without this limit GL expects levels down to 1x1
    // and treats a shorter chain as incomplete when a mipmap filter is set.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level - 1);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, address(st[D3DTSS_ADDRESSU]));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, address(st[D3DTSS_ADDRESSV]));
    // Any filter other than point, anisotropic ones included, is drawn as linear.
    const bool mag_linear = st[D3DTSS_MAGFILTER] != D3DTFG_POINT;
    const bool min_linear = st[D3DTSS_MINFILTER] != D3DTFN_POINT;
    GLint min = min_linear ? GL_LINEAR : GL_NEAREST;
    // Mipmap filters are chosen only if there is more than one level; otherwise the plain filter
    // stays.
    if (level > 1 && st[D3DTSS_MIPFILTER] == D3DTFP_POINT)
      min = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (level > 1 && st[D3DTSS_MIPFILTER] == D3DTFP_LINEAR)
      min = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
    return true;
  }

  GlContext* context_;
  DirectDrawSurface* target_;
  bool ready_ = false;
  int width_ = 0, height_ = 0;
  GLuint program_ = 0, fbo_ = 0, colour_ = 0, depth_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
  // Locations in the order of the names array in init. GL ignores a set call on location -1, so a
  // uniform the linker dropped does no harm.
  GLint uniforms_[14] = {};
  Newer newer_ = Newer::memory;
  std::vector<TextureEntry> textures_;
  std::vector<uint8_t> readback_;
};

}  // namespace

// Returns null with the reason in error when there is no context or init fails. The caller owns
// the result, but not the context or the target.
std::unique_ptr<Rasteriser> make_gl_rasteriser(DirectDrawSurface* target, bool software, std::string* error) {
  GlContext* context = gl_context_for(software, error);
  if (!context) return nullptr;
  auto r = std::make_unique<GlRasteriser>(context, target);
  // Leaving here destroys the half-built object, which also takes it off the list of rasterisers.
  if (!r->init(error)) return nullptr;
  return r;
}

// Asks each living rasteriser, because a texture may have been uploaded by several devices, each
// holding its own copy.
void forget_texture(uint64_t serial) {
  for (GlRasteriser* r : rasterisers()) r->forget(serial);
}

}  // namespace plat::detail
