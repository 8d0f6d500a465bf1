// The edge, span and surface rasteriser of the software outdoor view.
#include "world/OutdoorSpans.h"

#include <algorithm>
#include <cstring>

#include "engine/system/Errors.h"
#include "engine/system/MemoryManager.h"
#include "engine/system/Viewport.h"
#include "world/Light.h"

SpanBuffers span_buffers;

namespace {

SpanEdge head_edge, tail_edge;
SpanSurface background_surface;

// Whether surface `s`, beginning at the probe point (x, y), lies in front of `other` there. Two
// planes that meet along the edge give nearly equal 1/z at a probe two pixels to its right when
// the edge runs nearly along the line (a roof's eave over the wall below it): within 1% the
// surface whose 1/z grows faster to the right is in front (the 1/z planes are floats kept about
// reference points that may lie far off, which puts their error near that size). Equal planes
// leave the later surface behind.
bool in_front_at(const SpanSurface& s, float iz, const SpanSurface& other, float x, float y) {
  const float o = other.inverse_depth_at(x, y);
  if (iz > o * 1.01f) return true;
  if (iz * 1.01f < o || iz <= 0.0f || o <= 0.0f) return iz > o;
  if (s.inverse_depth_dx != other.inverse_depth_dx) return s.inverse_depth_dx > other.inverse_depth_dx;
  return iz > o;
}

template <class T>
T* take_block(int count, const char* tag) {
  const size_t bytes = sizeof(T) * size_t(count);
  void* block = memory_manager.alloc(nullptr, static_cast<int>(bytes), tag);
  if (block) std::memset(block, 0, bytes);
  return static_cast<T*>(block);
}

template <class T>
void give_back(T*& block) {
  if (block) memory_manager.free(block);
  block = nullptr;
}

// The sweep's state of one line.
struct Sweep {
  SpanSurface* top = nullptr;
  int32_t y = 0;
  bool stopped = false;
  int32_t line_end = 0;  // the end of the last span emitted on this line
};

void emit(Sweep& w, SpanSurface* s, int32_t start, int32_t end) {
  if (w.stopped || end - start <= 0) return;
  SpanBuffers& b = span_buffers;
  if (b.span_count >= kMaxSpans) {
    w.stopped = true;
    b.stopped_y = w.y;
    b.stopped_x = start;
    return;
  }
  Span& span = b.spans[b.span_count++];
  span.next = nullptr;
  span.polygon = s->polygon;
  span.start_x = static_cast<int16_t>(start);
  span.y = static_cast<int16_t>(w.y);
  span.count = static_cast<int16_t>(end - start);
  span.stamp = -1;
  span.light_start = span.light_end = 0.0f;
  if (OutdoorPolygon* p = s->polygon) {
    if (p->last_span)
      p->last_span->next = &span;
    else
      p->first_span = &span;
    p->last_span = &span;
  }
  w.line_end = end;
}

int32_t pixel_of(float x) { return static_cast<int32_t>(x + 0.5f); }

void unlink_edge(SpanEdge* e) {
  if (e->previous) e->previous->next = e->next;
  if (e->next) e->next->previous = e->previous;
  e->next = e->previous = nullptr;
}

}  // namespace

// ---- buffers ----

void alloc_span_buffers(bool keep) {
  SpanBuffers& b = span_buffers;
  if (keep && b.edges && b.surfaces && b.spans && b.new_edge_rows) return;
  free_span_buffers();
  b.spans = take_block<Span>(kSpanRecords, "SPANS");
  b.edges = take_block<SpanEdge>(kSpanEdges, "EDGES");
  b.surfaces = take_block<SpanSurface>(kSpanSurfaces, "SURFS");
  b.new_edge_rows = take_block<SpanEdge>(kSpanRows, "NEWEDGES");
  reset_new_edge_rows();
}

void free_span_buffers() {
  SpanBuffers& b = span_buffers;
  give_back(b.spans);
  give_back(b.edges);
  give_back(b.surfaces);
  give_back(b.new_edge_rows);
  for (SpanEdge*& r : b.removal_rows) r = nullptr;
  b.edge_counter = b.edges_used = b.surfaces_used = b.span_count = 0;
  b.stopped_y = -1;
  // The polygons' span lists pointed into the freed pool.
  for (OutdoorPolygon& p : outdoor_polygons) p.first_span = p.last_span = nullptr;
  outdoor_renderer.span_count = 0;
}

void release_span_buffers() { free_span_buffers(); }

void reset_new_edge_rows() {
  SpanBuffers& b = span_buffers;
  if (b.new_edge_rows)
    for (int y = 0; y < kSpanRows; ++y) b.new_edge_rows[y].next = nullptr;
  for (SpanEdge*& r : b.removal_rows) r = nullptr;
  b.edge_counter = b.edges_used = b.surfaces_used = 0;
  b.span_count = 0;
  b.stopped_y = -1;
}

void clear_polygon_lit_flags() {
  for (OutdoorPolygon& p : outdoor_polygons) p.lit = 0;
}

// ---- adding a polygon ----

bool add_polygon_edges(const RenderVertex* vertices, const int32_t* xs, const int32_t* ys, OutdoorPolygon& p) {
  if (p.attributes & POLYGON_ANIMATED)
    CFatalException::report("The Texture Frame Table is not a supported feature.", "Odspan", 162);
  const bool lit = p.lit != 0;
  p.lit = 0;
  p.lit_leading_count = p.lit_trailing_count = 0;
  SpanBuffers& b = span_buffers;
  const int n = p.vertex_count;
  // Refused whole: a pool that would overflow takes nothing of it.
  if (n < 1 || !b.edges || b.surfaces_used >= kSpanSurfaces || b.edge_counter + n > kSpanEdges) return false;
  if (lit) clamp_vertex_lights(const_cast<RenderVertex*>(vertices), n);
  const CViewport& vp = viewport;
  const float left = float(vp.clip_x1), right = float(vp.clip_x2 + 1);
  SpanSurface& surface = b.surfaces[b.surfaces_used];
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    ++b.edge_counter;
    const int32_t dy = ys[j] - ys[i];
    if (dy == 0) continue;
    const bool leading = dy > 0;
    const int top = leading ? i : j, bottom = leading ? j : i;
    SpanEdge& e = b.edges[b.edges_used++];
    e.leading = leading ? 1 : 0;
    e.surface = &surface;
    e.step = float(xs[bottom] - xs[top]) / float(ys[bottom] - ys[top]);
    e.x = float(xs[top]);
    e.x_top = float(xs[top]), e.x_bottom = float(xs[bottom]);
    e.y_top = float(ys[top]), e.y_bottom = float(ys[bottom]);
    e.next = e.previous = e.next_removed = nullptr;
    if (lit) {
      e.light_top = vertices[top].user_float();
      e.light_bottom = vertices[bottom].user_float();
      if (leading && p.lit_leading_count < OutdoorPolygon::kMaxLitEdges) p.lit_leading[p.lit_leading_count++] = &e;
      if (!leading && p.lit_trailing_count < OutdoorPolygon::kMaxLitEdges) p.lit_trailing[p.lit_trailing_count++] = &e;
    }
    // The lines the edge covers: from its top to one above its bottom, inside the clip rectangle.
    int32_t first = ys[top], last = ys[bottom] - 1;
    if (first < vp.clip_y1) {
      e.x += e.step * float(vp.clip_y1 - first);
      first = vp.clip_y1;
    }
    last = std::min(last, vp.clip_y2);
    if (first > last || first < 0 || last >= kSpanRows) continue;  // never active
    e.x = std::clamp(e.x, left, right);
    // Into the line's new edges in ascending x, in front of the first whose x is not smaller.
    SpanEdge* at = &b.new_edge_rows[first];
    while (at->next && at->next->x < e.x) at = at->next;
    e.next = at->next;
    at->next = &e;
    e.next_removed = b.removal_rows[last];
    b.removal_rows[last] = &e;
  }
  surface.inverse_depth = p.inverse_depth;
  surface.inverse_depth_dx = p.inverse_depth_dx;
  surface.inverse_depth_dy = p.inverse_depth_dy;
  surface.reference_x = p.reference_x;
  surface.reference_y = p.reference_y;
  surface.next = surface.previous = nullptr;
  surface.polygon = &p;
  surface.start_x = 0;
  surface.nesting = 0;
  ++b.surfaces_used;
  p.lit = lit ? 1 : 0;
  return true;
}

// ---- the sweep ----

void scan_edges_to_spans() {
  SpanBuffers& b = span_buffers;
  if (!b.spans || !b.new_edge_rows) return;
  const CViewport& vp = viewport;
  head_edge = SpanEdge{};
  tail_edge = SpanEdge{};
  head_edge.x = float(vp.clip_x1);
  head_edge.leading = 1;
  head_edge.surface = &background_surface;
  tail_edge.x = float(vp.clip_x2 + 1);
  tail_edge.leading = 0;
  tail_edge.surface = &background_surface;
  head_edge.next = &tail_edge;
  tail_edge.previous = &head_edge;
  background_surface = SpanSurface{};
  background_surface.inverse_depth = -999999.0f;
  b.span_count = 0;
  b.stopped_y = -1;
  const int32_t row_end = vp.clip_x2 + 1;

  Sweep w;
  for (int32_t y = vp.clip_y1; y <= vp.clip_y2 && y < kSpanRows && !w.stopped; ++y) {
    w.y = y;
    // 1. The line's new edges into the active list, each after the last one whose x is smaller.
    SpanEdge* at = &head_edge;
    for (SpanEdge* e = b.new_edge_rows[y].next; e;) {
      SpanEdge* following = e->next;
      while (at->next != &tail_edge && at->next->x < e->x) at = at->next;
      e->previous = at;
      e->next = at->next;
      at->next->previous = e;
      at->next = e;
      at = e;
      e = following;
    }
    // 2. The background starts the line.
    background_surface.start_x = static_cast<int16_t>(vp.clip_x1);
    background_surface.nesting = 1;
    background_surface.next = background_surface.previous = nullptr;
    w.top = &background_surface;
    w.line_end = vp.clip_x1;
    int open = 1;  // surfaces whose count is not 0 (the background's is 1)
    // 3. The crossings, left to right.
    for (SpanEdge* e = head_edge.next; e && !w.stopped; e = e->next) {
      SpanSurface* s = e->surface;
      const float py = float(y);
      if (e->leading) {
        ++s->nesting;
        if (s->nesting == 1) ++open;
        if (s->nesting == 0) --open;
        if (s->nesting != 1) continue;
        const float px = e->x + 2.0f;
        const float iz = s->inverse_depth_at(px, py);
        if (in_front_at(*s, iz, *w.top, px, py)) {
          const int32_t x = pixel_of(e->x);
          emit(w, w.top, w.top->start_x, x);
          s->start_x = static_cast<int16_t>(x);
          s->previous = nullptr;
          s->next = w.top;
          w.top->previous = s;
          w.top = s;
        } else {
          SpanSurface* t = w.top->next;
          SpanSurface* last = w.top;
          while (t && !in_front_at(*s, iz, *t, px, py)) {
            last = t;
            t = t->next;
          }
          s->previous = last;
          s->next = t;
          last->next = s;
          if (t) t->previous = s;
        }
      } else {
        --s->nesting;
        if (s->nesting == -1) ++open;
        if (s->nesting == 0) --open;
        if (s->nesting != 0) continue;
        if (s == w.top) {
          const int32_t x = pixel_of(e->x);
          emit(w, s, s->start_x, x);
          SpanSurface* next = s->next;
          if (next) {
            next->start_x = static_cast<int16_t>(x);
            next->previous = nullptr;
            w.top = next;
          } else {
            w.top = nullptr;
          }
        } else {
          if (s->previous) s->previous->next = s->next;
          if (s->next) s->next->previous = s->previous;
        }
        s->next = s->previous = nullptr;
      }
      if (!w.top) break;  // the tail closed the background
    }
    // A line whose crossings did not pair up (a surface left open) still ends at the tail: the
    // surface on top takes the rest, and every surface's count starts again.
    if (!w.stopped && w.line_end < row_end) emit(w, w.top ? w.top : &background_surface, w.line_end, row_end);
    if (open != 0) {
      for (int i = 0; i < b.surfaces_used; ++i) {
        b.surfaces[i].nesting = 0;
        b.surfaces[i].next = b.surfaces[i].previous = nullptr;
      }
    }
    if (w.stopped) break;
    // 4. The edges ending on this line leave.
    for (SpanEdge* e = b.removal_rows[y]; e; e = e->next_removed)
      if (e->previous || e->next) unlink_edge(e);
    // 5. Every active edge steps to the next line, kept in order.
    const float head_x = head_edge.x, tail_x = tail_edge.x;
    for (SpanEdge* e = head_edge.next; e && e != &tail_edge;) {
      SpanEdge* following = e->next;
      e->x += e->step;
      if (e->x < head_x) e->x = head_x + 1e-7f;
      if (e->x > tail_x) e->x = tail_x;
      while (e->previous != &head_edge && e->x < e->previous->x) {
        SpanEdge* p = e->previous;
        // Swap e before p.
        p->next = e->next;
        e->next->previous = p;
        e->previous = p->previous;
        p->previous->next = e;
        e->next = p;
        p->previous = e;
      }
      e = following;
    }
  }
  // The list's end record (the pool keeps its last record for it).
  b.spans[b.span_count].start_x = -1;
  b.spans[b.span_count].next = nullptr;
  outdoor_renderer.span_count = b.span_count;
  b.swept = true;
  // Edges still active belong to lines below the view.
  for (SpanEdge* e = head_edge.next; e && e != &tail_edge;) {
    SpanEdge* following = e->next;
    e->next = e->previous = nullptr;
    e = following;
  }
}

void light_polygon_list() {
  for (int i = 0; i < outdoor_polygon_count && i < kMaxOutdoorPolygons; ++i)
    if (outdoor_polygons[i].lit) interpolate_span_lights(outdoor_polygons[i]);
}
