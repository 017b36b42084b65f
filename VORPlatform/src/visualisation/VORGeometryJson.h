// Private to the platform: the "geometry" field of part documents.
#pragma once

#include "VORGeometry.h"

#include <nlohmann/json.hpp>
#include <string>

// Reads the field; a problem throws VORReadError "<file>: geometry...: <problem>".
void VORReadPartGeometry(const nlohmann::json& value, const std::string& file,
                         VORPartGeometry& geometry);
// The field as the reader takes it back, its members in the documented order.
nlohmann::ordered_json VORWritePartGeometry(const VORPartGeometry& geometry);
