// Private to the platform: the pictures made in this run, by what they show.
// A check-in of many documents that look alike (parts without shapes,
// products of the same parts) draws and encodes each distinct picture once.
#pragma once

#include "VORGeometry.h"

#include <string>
#include <vector>

// What a picture of a scene shows, as bytes: its size, view mode and every
// placed shape as it is drawn (kind, dimensions, placement, colour). Equal
// keys, equal pixels.
std::string VORSceneKey(const VORScene& scene, int width, int height, int viewMode);

// The pixels kept for a key; false when none are.
bool VORRecallPixels(const std::string& key, std::vector<unsigned char>& pixels);
void VORRememberPixels(const std::string& key, const std::vector<unsigned char>& pixels);
// The bytes of a picture encoded in a format, kept for a key, when the
// pixels are still those it was made of; false otherwise.
bool VORRecallEncoded(const std::string& key, const std::string& format,
                      const std::vector<unsigned char>& pixels, std::string& bytes);
void VORRememberEncoded(const std::string& key, const std::string& format,
                        const std::vector<unsigned char>& pixels, const std::string& bytes);
