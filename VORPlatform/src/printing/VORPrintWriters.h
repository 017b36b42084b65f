// Private to the platform: the bytes of print files.
#pragma once

#include "VORGeometry.h"
#include "VORResult.h"
#include "VORSheetPicture.h"

#include <string>
#include <vector>

// A PDF with one page per picture, each at its picture's paper size; titled
// pages carry their sheet's name as the page label.
HRESULT VOREncodePdf(const std::vector<VORSheetPicture>& pages, bool titles, std::string& bytes);
// A PDF of one A4 landscape page showing a scene shaded from the isometric
// viewpoint, with a caption.
HRESULT VOREncodeScenePdf(const VORScene& scene, const VORUnicodeString& caption,
                          std::string& bytes);
// A binary CGM (docs/print-formats.md) of one picture. options "BRASK V4"
// writes metafile version 4, anything else version 3.
HRESULT VOREncodeCgm(const VORSheetPicture& picture, const VORUnicodeString& options,
                     std::string& bytes);
