// `CPortalFrustum`: the four planes through the eye that narrow the hardware indoor view to what is
// seen through a portal facet (or the part of it left after clipping). It lays a rectangle (the
// portal quad) in the facet's plane around the facet, winds it towards the eye and makes one plane
// through the eye for each quad edge; a point p is inside when normal . p >= distance.
//
// Owned by the game object (one instance); the hardware portal traversal calls it. Reads the
// indoor camera's eye. No state.
#pragma once
#include "world/Geometry.h"

class CIndoorLevel;

class CPortalFrustum {
 public:
  virtual ~CPortalFrustum() = default;

  // Corners from the facet's own vertices. False (planes not valid) when the quad or one of its
  // edge planes is degenerate, or the facet index is not in the level.
  bool build_from_facet(const CIndoorLevel& level, int facet, CPlane3f planes[4], RenderVertex quad[4]) const;
  // Corners from a clipped polygon of the facet (world x, y, z of `count` vertices).
  bool build_from_polygon(const CIndoorLevel& level, int facet, const RenderVertex* polygon, int count,
                          CPlane3f planes[4], RenderVertex quad[4]) const;
};
