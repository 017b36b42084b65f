// Private to the platform: what a printed drawing sheet shows, in
// millimetres from the bottom-left corner of the paper: the frame, the title
// block with the sheet's name, and each view as the outline of the shapes of
// the documents it is generated from (seen from the front: x to the right, z
// up), with the view's name under it.
#pragma once

#include "VORGeometry.h"

#include <array>
#include <string>
#include <vector>

class VORDrwSheet;
typedef struct _cairo cairo_t;

struct VORSheetPicture {
  struct Line {
    std::vector<std::array<double, 2>> points;
    bool closed = true;
    VORColor color;
    double width = 0.35; // mm
  };
  struct Text {
    std::array<double, 2> at{};
    double height = 3.5; // mm
    std::string text;
  };
  VORUnicodeString name;
  double width = 297;
  double height = 210;
  std::vector<Line> lines;
  std::vector<Text> texts;
  // Why the sheet cannot be printed ("more than 20000 shapes to show": its
  // views together show at most as many shapes as a scene); empty when it can.
  std::string problem;
};

VORSheetPicture VORMakeSheetPicture(VORDrwSheet* sheet);
// Draws the picture on cr, whose units are scale per millimetre, the paper's
// top-left corner at the origin.
void VORDrawSheetPicture(cairo_t* cr, const VORSheetPicture& picture, double scale);
