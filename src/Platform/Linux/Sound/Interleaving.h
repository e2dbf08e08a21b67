#pragma once

#include "Platform/Sound.h"

#include <span>

// The sound libraries want left and right in turn. Both functions reuse the storage of their second argument.
namespace Platform {

void interleave(const PlanarSamples& planar, std::vector<float>& interleaved);
void deinterleave(std::span<const float> interleaved, PlanarSamples& planar);

} // namespace Platform
