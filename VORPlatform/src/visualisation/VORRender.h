// Private to the platform: drawing with cairo.
#pragma once

#include "VORGeometry.h"
#include "VORPixelImage.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// Draws a scene fitted into width x height units of cr (see VORRenderScene).
void VORDrawScene(cairo_t* cr, const VORScene& scene, double width, double height, int viewMode,
                  double lineWidth);
// A new image (no reference yet) with the pixels of an RGB24 image surface.
VORPixelImage* VORCopySurface(cairo_surface_t* surface);
