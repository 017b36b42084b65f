// Visualisation files written from representations and scenes
// (docs/visualisation-files.md): "wrl" (VRML 2.0), and the host's own "cgr",
// "hcg", "hsf" and "3dmap". Files are written atomically.
#pragma once

#include "VORExport.h"
#include "VORGeometry.h"
#include "VORResult.h"
#include "VORUnicodeString.h"

#include <string>

class VOR3DRep;

// The bytes of a visualisation file of a scene; E_NOTIMPL for a format that is
// not one of "cgr", "hcg", "hsf", "wrl", "3dmap". source names what the scene
// shows (a file or product).
VOR_EXPORT HRESULT VOREncodeVisualisation(const VORScene& scene, const VORUnicodeString& source,
                                          const VORUnicodeString& format, std::string& bytes);
// Writes a representation as "hcg": 0 on success.
VOR_EXPORT HRESULT VORWriteHcg(VOR3DRep* rep, const VORUnicodeString& path);
// Writes a representation as "hsf": 1 on success, 0 on failure.
VOR_EXPORT int WriteHSFFile(VOR3DRep* rep, const VORUnicodeString& path, void* options = nullptr,
                            void* progress = nullptr);
