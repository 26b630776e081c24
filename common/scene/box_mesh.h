// The demo's box as a mesh (mesh.h), for the renderers that draw a mesh:
// its four faces in the order drawn, each as GL forms its quad from the
// demo's calls (box::faceQuads), then its two rims as closed polylines.
#ifndef QUELVOR_BOX_MESH_H
#define QUELVOR_BOX_MESH_H

#include "mesh.h"

namespace mesh {

const Mesh& box();

} // namespace mesh

#endif
