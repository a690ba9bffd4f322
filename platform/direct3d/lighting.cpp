/*
 * Unpacks stored colours into float channels and works out the single colour that ambient-only
 * lighting gives a whole draw.
 */
#include "platform/direct3d/lighting.h"

#include <algorithm>

namespace d3d {

Colour colourofargb(D3DCOLOR argb) {
    constexpr float scale = 1.0f / 255.0f;
    return {float((argb >> 16) & 0xFF) * scale, float((argb >> 8) & 0xFF) * scale,
            float(argb & 0xFF) * scale, float(argb >> 24) * scale};
}

Colour litcolour(const Lighting& lighting) {
    if (!lighting.enabled) return {1, 1, 1, 1};
    D3DMATERIAL m{};
    if (lighting.hasMaterial) {
        m = lighting.material;
    } else {
        // Emissive stays zero from the initialisation above, so the white material adds no light
        // of its own.
        m.ambient = {1, 1, 1, 1};
        m.diffuse = {1, 1, 1, 1};
    }
    const Colour level = colourofargb(lighting.ambient);
    auto channel = [](float ambient, float lightLevel, float emissive) {
        // Ambient 0.5 at level 1 with emissive 0.75 sums to 1.25 and is cut to 1.
        return std::clamp(ambient * lightLevel + emissive, 0.0f, 1.0f);
    };
    return {channel(m.ambient.r, level.r, m.emissive.r),
            channel(m.ambient.g, level.g, m.emissive.g),
            channel(m.ambient.b, level.b, m.emissive.b), std::clamp(m.diffuse.a, 0.0f, 1.0f)};
}

} // namespace d3d
